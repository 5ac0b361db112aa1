// The in-memory Outlook that the tests of the collection and the export build
// their stores with.
#include "outlook/testing/FakeOutlook.h"

#include "platform/Failure.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace pendrel;
using namespace pendrel::outlook;
using namespace pendrel::outlook::testing;

namespace {

QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return QStringLiteral("<no failure>");
}

QStringList names(FolderCollection& folders) {
    QStringList list;
    for (int i = 1; i <= folders.count(); ++i)
        list << folders.Item(i)->name();
    return list;
}

} // namespace

TEST(FakeOutlookTest, BuildsTreesThroughPathsAndKeepsTheirOrder) {
    FakeOutlook outlook;
    FakeFolder& root = outlook.store("Personal Folders");
    root.path("Inbox/Projects/Archive").mail("Minutes").setSender("Ann", "ann@x.org");
    root.path("Inbox/Projects").mail("Plan");
    root.folder("Sent Items").item(ItemClass::Contact, "Bob");
    root.path("Inbox")
        .mail("Hello")
        .setBody("Body text")
        .setReceivedTime(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));

    auto session = createObject(outlook.factory(), kOutlookProgId)->GetNamespace("MAPI");
    auto top = session->Folders()->Item(1);
    EXPECT_EQ(top->name(), "Personal Folders");
    EXPECT_EQ(names(*top->Folders()), QStringList({"Inbox", "Sent Items"}));
    auto inbox = top->Folders()->Item(1);
    EXPECT_EQ(names(*inbox->Folders()), QStringList({"Projects"}));
    auto archive = inbox->Folders()->Item(1)->Folders()->Item(1);
    auto minutes = archive->Items()->Item(1);
    EXPECT_EQ(minutes->Class(), ItemClass::Mail);
    EXPECT_EQ(minutes->subject(), "Minutes");
    EXPECT_EQ(minutes->SenderEmailType(), "SMTP");
    EXPECT_EQ(top->Folders()->Item(2)->Items()->Item(1)->Class(), ItemClass::Contact);
    EXPECT_EQ(inbox->Items()->Item(1)->Body(), "Body text");

    QSet<QString> ids;
    for (const FakeFolder* folder :
         {&root.path("Inbox"), &root.path("Inbox/Projects"), &root.path("Inbox/Projects/Archive")})
        for (const auto& item : folder->items())
            ids.insert(item->EntryID());
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(session->GetItemFromID(minutes->EntryID()), minutes);
}

TEST(FakeOutlookTest, MembersFailWhenToldAndOnlyThen) {
    FakeOutlook outlook;
    FakeFolder& root = outlook.store("Store");
    FakeItem& item = root.folder("Inbox").mail("A");
    item.failOn("Body", Failure("Access denied", 70));
    EXPECT_EQ(failureOf([&] { item.Body(); }), "Access denied");
    EXPECT_EQ(item.subject(), "A");
    item.stopFailing("Body");
    EXPECT_EQ(failureOf([&] { item.Body(); }), "<no failure>");

    FakeFolder& inbox = root.path("Inbox");
    inbox.failOn("Items.count");
    auto items = inbox.Items();
    EXPECT_EQ(failureOf([&] { items->count(); }), "The operation failed.");
    EXPECT_EQ(items->Item(1)->subject(), "A");
    inbox.failOn("Folders");
    EXPECT_EQ(failureOf([&] { inbox.Folders(); }), "The operation failed.");

    root.reportFolderCount(40000);
    EXPECT_EQ(root.Folders()->count(), 40000);
    EXPECT_EQ(failureOf([&] { root.Folders()->Item(2); }), "Array index out of bounds.");

    outlook.application().failOn("Version");
    auto app = createObject(outlook.factory(), kOutlookProgId);
    EXPECT_EQ(failureOf([&] { app->Version(); }), "The operation failed.");
}

TEST(FakeOutlookTest, CreationFailsLikeAMissingOutlook) {
    FakeOutlook outlook;
    EXPECT_EQ(failureOf([&] { createObject(outlook.factory(), "Word.Application"); }),
              "ActiveX component can't create object");
    outlook.setCreatable(false);
    EXPECT_EQ(failureOf([&] { createObject(outlook.factory(), kOutlookProgId); }),
              "ActiveX component can't create object");
    outlook.setCreatable(true);
    outlook.setVersion("9.0.0.2711");
    EXPECT_EQ(createObject(outlook.factory(), kOutlookProgId)->Version(), "9.0.0.2711");
}

TEST(FakeOutlookTest, DataFilesAttachUntilRemovedAndTheLogTellsWhatHappened) {
    FakeOutlook outlook;
    outlook.store("Mailbox");
    const QString old =
        outlook.dataFile("/data/archive.pst", "Archive").folder("Inbox").mail("Old").EntryID();
    {
        auto app = createObject(outlook.factory(), kOutlookProgId);
        auto session = app->GetNamespace("MAPI");
        EXPECT_EQ(failureOf([&] { session->AddStore("/data/other.pst"); }),
                  "The file /data/other.pst could not be found.");
        session->AddStore("/data/archive.pst");
        session->AddStore("/data/archive.pst");
        EXPECT_EQ(outlook.rootNames(), QStringList({"Mailbox", "Archive"}));
        auto last = session->Folders()->GetLast();
        EXPECT_EQ(last->name(), "Archive");
        EXPECT_EQ(session->GetItemFromID(old)->subject(), "Old");
        EXPECT_EQ(failureOf([&] { session->RemoveStore(*last->Folders()->Item(1)); }),
                  "The folder is not the root folder of a store, so its store cannot be removed.");
        session->RemoveStore(*last);
        EXPECT_TRUE(
            failureOf([&] { session->GetItemFromID(old); }).startsWith("Could not open the item"));
        session.reset();
        EXPECT_EQ(outlook.liveApplications(), 1);
    }
    EXPECT_EQ(outlook.liveApplications(), 0);
    EXPECT_EQ(outlook.rootNames(), QStringList({"Mailbox"}));
    ASSERT_GE(outlook.log().size(), 6) << outlook.log().join('\n').toStdString();
    EXPECT_EQ(
        outlook.log(),
        QStringList({"create Outlook.Application", "GetNamespace MAPI", "AddStore /data/other.pst",
                     "AddStore /data/archive.pst", "AddStore /data/archive.pst",
                     "GetItemFromID " + outlook.log()[5].mid(14), "RemoveStore Inbox",
                     "RemoveStore Archive", "GetItemFromID " + outlook.log()[5].mid(14),
                     "release Namespace", "release Application"}));
}

TEST(FakeOutlookTest, ContentDefaultsToTheItemsFieldsAndPrintingIsCounted) {
    FakeOutlook outlook;
    FakeItem& item = outlook.store("S").folder("Inbox").mail("Report").setBody("Text");
    EXPECT_EQ(item.content().subject, "Report");
    EXPECT_EQ(item.content().plainBody, "Text");
    mail::ItemContent custom;
    custom.htmlBody = "<p>Hi</p>";
    item.setContent(custom);
    EXPECT_EQ(item.content().htmlBody, "<p>Hi</p>");
    item.PrintOut();
    item.PrintOut();
    EXPECT_EQ(item.printCount(), 2);
    EXPECT_EQ(outlook.log(),
              QStringList({"PrintOut " + item.EntryID(), "PrintOut " + item.EntryID()}));
}
