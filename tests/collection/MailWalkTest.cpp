// The folder walk that fills the mail list: order, columns, skipped folders,
// the filter, and how it carries on past whatever cannot be read.
#include "outlook/MailWalk.h"

#include "core/CheckList.h"
#include "outlook/DateText.h"
#include "outlook/testing/FakeOutlook.h"
#include "platform/testing/FakeClock.h"

#include <gtest/gtest.h>

using namespace pendrel;
using namespace pendrel::outlook;
using pendrel::outlook::testing::FakeFolder;
using pendrel::outlook::testing::FakeOutlook;

namespace {

class MailWalkTest : public ::testing::Test {
protected:
    FakeOutlook outlook;
    core::CheckList list;
    MailListState state;
    QString filter;
    platform::testing::FakeClock clock;
    platform::testing::FakeEventPump events{clock};
    MailWalk walk{list, state, [this] { return filter; }, events};

    void SetUp() override {
        for (const char* title :
             {"Root", "Folder", "Subfolder", "Date", "From/To", "Email", "Subject", "ID"})
            list.addColumn(title, 2000);
        state.OutlookVersion = 16;
    }

    void walkStore(FakeFolder& root) {
        state.RootName = root.folderName();
        walk.GetMailItems(1, &root, true);
    }

    QStringList column(int sub) const {
        QStringList values;
        for (int i = 1; i <= list.count(); ++i)
            values << (sub == 0 ? list.text(i) : list.subItem(i, sub));
        return values;
    }
};

TEST_F(MailWalkTest, WorkedExampleListsDeeperFoldersFirst) {
    FakeFolder& root = outlook.store("Personal Folders");
    root.mail("in the root itself");
    FakeFolder& inbox = root.folder("Inbox");
    inbox.mail("inbox 1");
    inbox.mail("inbox 2");
    FakeFolder& projects = inbox.folder("Projects");
    projects.mail("projects 1");
    projects.folder("Archive").mail("archive 1");
    root.folder("Sent Items").mail("sent 1");

    walkStore(root);

    EXPECT_EQ(column(6), (QStringList{"archive 1", "projects 1", "inbox 1", "inbox 2", "sent 1"}));
    EXPECT_EQ(column(1), (QStringList{"Inbox", "Inbox", "Inbox", "Inbox", "Sent Items"}));
    EXPECT_EQ(column(2), (QStringList{"Archive", "Projects", "", "", ""}));
    EXPECT_EQ(column(0), QStringList(5, "Personal Folders"));
    for (int i = 1; i <= list.count(); ++i) {
        EXPECT_FALSE(list.subItem(i, 7).isEmpty());
        EXPECT_FALSE(list.checked(i));
    }
}

TEST_F(MailWalkTest, ARootWithOnlyItsOwnMailYieldsNothing) {
    FakeFolder& root = outlook.store("Personal Folders");
    root.mail("a");
    root.mail("b");
    walkStore(root);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(MailWalkTest, NewsgroupAndPublicFoldersAreListedButNotWalkedBelow) {
    FakeFolder& root = outlook.store("Store");
    FakeFolder& publicFolders = root.folder("All Public Folders");
    publicFolders.mail("public own");
    publicFolders.folder("Deep").mail("public deep");
    FakeFolder& news = root.folder("Internet Newsgroups");
    news.folder("comp.lang").mail("news deep");
    FakeFolder& lower = root.folder("all public folders");
    lower.folder("Deep").mail("walked deep");
    walkStore(root);
    EXPECT_EQ(column(6), (QStringList{"public own", "walked deep"}));
}

TEST_F(MailWalkTest, InboxInsideInboxHasNoSubfolderName) {
    FakeFolder& root = outlook.store("Store");
    root.path("Inbox/Inbox").mail("nested");
    walkStore(root);
    EXPECT_EQ(column(1), QStringList{"Inbox"});
    EXPECT_EQ(column(2), QStringList{""});
}

TEST_F(MailWalkTest, OnlyMailItemsAreListed) {
    FakeFolder& inbox = outlook.store("Store").folder("Inbox");
    inbox.item(ItemClass::Contact, "contact");
    inbox.item(ItemClass::Appointment, "meeting");
    inbox.mail("mail");
    inbox.item(ItemClass::DistributionList, "list");
    walkStore(*outlook.roots().front());
    EXPECT_EQ(column(6), QStringList{"mail"});
}

TEST_F(MailWalkTest, EmailColumnNeedsAnInternetSenderAndVersionTen) {
    FakeFolder& inbox = outlook.store("Store").folder("Inbox");
    inbox.mail("smtp").setSender("Ann", "ann@example.org", "SMTP");
    inbox.mail("exchange").setSender("Bob", "/o=Org/cn=Bob", "EX");
    inbox.mail("lower").setSender("Cy", "cy@example.org", "smtp");
    walkStore(*outlook.roots().front());
    EXPECT_EQ(column(5), (QStringList{"ann@example.org", "", ""}));
    EXPECT_EQ(column(4), (QStringList{"Ann", "Bob", "Cy"}));

    list.clear();
    state.OutlookVersion = 9;
    walkStore(*outlook.roots().front());
    EXPECT_EQ(column(5), (QStringList{"", "", ""}));
}

TEST_F(MailWalkTest, FilterSearchesBodySenderAddressAndDateButNotSubject) {
    FakeFolder& inbox = outlook.store("Store").folder("Inbox");
    inbox.mail("body").setBody("see the ABC report");
    inbox.mail("subject abc only").setBody("nothing here");
    inbox.mail("sender").setSender("Mr Abcott", "m@example.org");
    inbox.mail("address").setSender("Someone", "abc@example.org");
    inbox.mail("date").setReceivedTime(QDateTime(QDate(2024, 3, 14), QTime(9, 26, 53)));
    state.FilterActive = true;
    filter = "abc";
    walkStore(*outlook.roots().front());
    EXPECT_EQ(column(6), (QStringList{"body", "sender", "address"}));

    list.clear();
    filter = generalDateText(QDateTime(QDate(2024, 3, 14), QTime(9, 26, 53))).left(6);
    walkStore(*outlook.roots().front());
    EXPECT_TRUE(column(6).contains("date"));

    list.clear();
    state.OutlookVersion = 9; // addresses are not searched before version 10
    filter = "abc@";
    walkStore(*outlook.roots().front());
    EXPECT_EQ(list.count(), 0);
}

TEST_F(MailWalkTest, AnEmptyFilterListsWhatAPlainWalkLists) {
    FakeFolder& inbox = outlook.store("Store").folder("Inbox");
    inbox.mail("one");
    inbox.mail("two").setBody("");
    state.FilterActive = true;
    walkStore(*outlook.roots().front());
    EXPECT_EQ(column(6), (QStringList{"one", "two"}));
}

TEST_F(MailWalkTest, UnreadableValuesLeaveTheirColumnEmptyAndTheWalkGoesOn) {
    FakeFolder& root = outlook.store("Store");
    FakeFolder& inbox = root.folder("Inbox");
    inbox.mail("no subject readable").failOn("subject");
    inbox.mail("no sender").failOn("SenderName");
    inbox.mail("class unknown").failOn("Class");
    inbox.mail("type unknown").setSender("Ann", "ann@example.org").failOn("SenderEmailType");
    FakeFolder& broken = root.folder("Broken");
    broken.mail("never read");
    broken.failOn("Items");
    root.folder("After").mail("after");
    walkStore(root);
    ASSERT_EQ(column(6), (QStringList{"", "no sender", "class unknown", "type unknown", "after"}));
    EXPECT_EQ(column(4)[1], "");
    EXPECT_EQ(column(5)[3], "ann@example.org");
    EXPECT_FALSE(column(7)[0].isEmpty());
}

TEST_F(MailWalkTest, AnUnreadableFolderNameIsWalkedAndAnUntestableItemListed) {
    FakeFolder& root = outlook.store("Store");
    FakeFolder& secret = root.folder("Secret");
    secret.failOn("name");
    secret.folder("Deep").mail("deep");
    FakeFolder& inbox = root.folder("Inbox");
    inbox.mail("body locked").failOn("Body");
    inbox.mail("plain").setBody("xyz");
    state.FilterActive = true;
    filter = "nothing matches this";
    walkStore(root);
    EXPECT_EQ(column(6), (QStringList{"body locked"}));

    list.clear();
    state.FilterActive = false;
    walkStore(root);
    EXPECT_TRUE(column(6).contains("deep"));
}

TEST_F(MailWalkTest, EventsRunOncePerSubfolderAndOncePerItem) {
    FakeFolder& root = outlook.store("Store");
    FakeFolder& inbox = root.folder("Inbox");
    inbox.mail("a");
    inbox.item(ItemClass::Contact, "b");
    inbox.folder("Sub").mail("c");
    root.folder("Empty");
    walkStore(root);
    // Subfolders: Inbox, Sub, Empty (3); items: a, b, c (3).
    EXPECT_EQ(events.count(), 6);
}

TEST_F(MailWalkTest, ANullFolderIsNotACrash) {
    walk.GetMailItems(1, nullptr, true);
    EXPECT_EQ(list.count(), 0);
}

TEST(DateTextTest, MidnightHasNoTimeAndOtherTimesHaveTheLongTime) {
    const QLocale c = QLocale::c();
    const QString midnight = generalDateText(QDateTime(QDate(2024, 1, 2), QTime(0, 0)), c);
    const QString morning = generalDateText(QDateTime(QDate(2024, 1, 2), QTime(9, 5, 7)), c);
    EXPECT_FALSE(midnight.contains(':'));
    EXPECT_TRUE(morning.startsWith(midnight + " "));
    EXPECT_TRUE(morning.contains("09:05:07") || morning.contains("9:05:07"));
    EXPECT_EQ(generalDateText(QDateTime(), c), "");
}

} // namespace
