// The stand-in over the PST fixtures: what it shows of each store, checked
// against what the files hold (and against pffexport where it is installed).
#include "Fixtures.h"
#include "StoreWalk.h"
#include "mail/TextDecoding.h"
#include "outlook/ItemClass.h"
#include "outlook/store/BodyText.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace pendrel;
using namespace pendrel::outlook;
using namespace pendrel::test;

namespace {

class PstFixtureTest : public ::testing::Test {
protected:
    void SetUp() override { PENDREL_REQUIRE_PST_FIXTURES(); }
};

std::vector<int> classesIn(const StoreWalk& walk, const QString& folder) {
    std::vector<int> classes;
    for (const auto& item : walk.items) {
        if (item.folder == folder)
            classes.push_back(item.itemClass);
    }
    return classes;
}

std::shared_ptr<Item> mailNamed(Folder& root, const QString& folder, const QString& subject) {
    auto items = root.Folders();
    for (int i = 1; i <= items->count(); ++i) {
        auto sub = items->Item(i);
        if (sub->name() != folder)
            continue;
        auto list = sub->Items();
        for (int j = 1; j <= list->count(); ++j) {
            auto item = list->Item(j);
            if (item->subject() == subject)
                return item;
        }
    }
    return nullptr;
}

QString simplified(const QString& text) {
    return text.simplified();
}

} // namespace

TEST_F(PstFixtureTest, TheRootIsTheTopOfTheHierarchyNamedByTheStore) {
    OpenedStore sample(pstFixture("outlook-sample.pst"));
    const StoreWalk walk = walkStore(*sample.root, false);
    EXPECT_EQ(walk.rootName, "Outlook");
    // Search folders and the file's own folders (views, reminders, free/busy
    // data) are not below the root.
    EXPECT_EQ(walk.folders,
              QStringList({"Deleted Items", "Inbox", "Inbox/SubInbox", "Outbox", "Sent Items",
                           "Calendar", "Contacts", "Journal", "Notes", "Tasks", "Drafts",
                           "RSS Feeds", "Junk E-mail", "Custom Folder 1", "Custom Folder 2"}));
    EXPECT_TRUE(walk.failures.isEmpty()) << walk.failures.join('\n').toStdString();

    EXPECT_EQ(OpenedStore(pstFixture("sent-and-inbox.pst")).root->name(), "Personal folders");
    EXPECT_EQ(OpenedStore(pstFixture("distribution-list.pst")).root->name(), "Personal Folders");
    EXPECT_EQ(OpenedStore(pstFixture("passworded.pst")).root->name(), "Personal Folders");
}

TEST_F(PstFixtureTest, MailItemsAreCountedPerFolderAndOtherKindsHaveTheirClasses) {
    OpenedStore sample(pstFixture("outlook-sample.pst"));
    const StoreWalk walk = walkStore(*sample.root, false);
    EXPECT_EQ(walk.mail("Inbox").size(), 8u);
    EXPECT_EQ(walk.mail("Sent Items").size(), 6u);
    EXPECT_EQ(walk.mailCount(), 14);
    EXPECT_EQ(classesIn(walk, "Calendar"), std::vector<int>{ItemClass::Appointment});
    EXPECT_EQ(classesIn(walk, "Contacts"), std::vector<int>{ItemClass::Contact});

    OpenedStore sent(pstFixture("sent-and-inbox.pst"));
    const StoreWalk sentWalk = walkStore(*sent.root, false);
    EXPECT_EQ(sentWalk.mail("Sent Items").size(), 31u);
    EXPECT_EQ(sentWalk.mail("Inbox").size(), 0u);
    EXPECT_EQ(sentWalk.mailCount(), 31);
    EXPECT_EQ(classesIn(sentWalk, "Calendar"), std::vector<int>(9, ItemClass::Appointment));
    // This file is the first part of a split store: twelve items of its Contacts
    // folder have no data in it. Asking for them fails; the rest is read.
    EXPECT_EQ(classesIn(sentWalk, "Contacts"), std::vector<int>(9, ItemClass::Contact));
    ASSERT_EQ(sentWalk.failures.size(), 12);
    for (const QString& failure : sentWalk.failures)
        EXPECT_TRUE(failure.startsWith("Could not open the item")) << failure.toStdString();

    OpenedStore lists(pstFixture("distribution-list.pst"));
    const StoreWalk listWalk = walkStore(*lists.root, false);
    EXPECT_EQ(listWalk.mailCount(), 0);
    EXPECT_EQ(classesIn(listWalk, "Contacts"),
              (std::vector<int>{ItemClass::DistributionList, ItemClass::Contact}));
    EXPECT_EQ(classesIn(listWalk, "Calendar"), std::vector<int>{ItemClass::Appointment});

    OpenedStore passworded(pstFixture("passworded.pst"));
    const StoreWalk passwordedWalk = walkStore(*passworded.root, false);
    EXPECT_EQ(passwordedWalk.mailCount(), 0);
    EXPECT_EQ(classesIn(passwordedWalk, "Contacts").size(), 2u);
}

TEST_F(PstFixtureTest, MailItemsCarryTheirSenderSubjectAndDeliveryTime) {
    OpenedStore sample(pstFixture("outlook-sample.pst"));
    const StoreWalk walk = walkStore(*sample.root, false);
    const auto inbox = walk.mail("Inbox");
    ASSERT_EQ(inbox.size(), 8u);
    EXPECT_EQ(inbox[0].subject, "Multiple attachments");
    EXPECT_EQ(inbox[0].senderName, "Saqib Razzaq");
    EXPECT_EQ(inbox[0].senderAddress, "saqib.razzaq@xp.local");
    EXPECT_EQ(inbox[0].senderType, "SMTP");
    EXPECT_EQ(inbox[0].received.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(inbox[0].received.toUTC(), QDateTime(QDate(2011, 6, 21), QTime(23, 51, 7), Qt::UTC));
    EXPECT_EQ(inbox[6].subject, "Microsoft Office Outlook Test Message");
    EXPECT_EQ(inbox[6].senderName, "Microsoft Office Outlook");
    EXPECT_EQ(inbox[6].received.toUTC(), QDateTime(QDate(2011, 6, 21), QTime(23, 44, 21), Qt::UTC));
    // Delivery time, not the (later, fractional) time the sender submitted it.
    const auto sent = walk.mail("Sent Items");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].subject, "message 1");
    EXPECT_EQ(sent[0].received.toUTC(), QDateTime(QDate(2011, 6, 21), QTime(23, 46, 0), Qt::UTC));
}

// Contacts and appointments read as the lines their kinds print, each checked
// against what the file holds (as pffexport shows it).
TEST_F(PstFixtureTest, ContactsAndAppointmentsCarryTheirOwnLines) {
    OpenedStore sent(pstFixture("sent-and-inbox.pst"));
    const auto lines = [](const mail::ItemContent& content) {
        QStringList all;
        for (const mail::ItemField& field : content.fields)
            all << field.label + " " +
                       (field.time.isValid() ? field.time.toUTC().toString(Qt::ISODate)
                                             : field.text);
        return all;
    };
    const auto contact = mailNamed(*sent.root, "Contacts", "Saqib Razzaq");
    ASSERT_TRUE(contact);
    const mail::ItemContent card = contact->content();
    EXPECT_EQ(card.kind, "Contact");
    EXPECT_EQ(lines(card), QStringList({"Full name: Saqib Razzaq", "Job title: Developer",
                                        "Company: Aspose", "Business phone: 1110001234",
                                        "Mobile phone: 3334443333", "Home phone: 1112223333"}));

    const auto meeting = mailNamed(*sent.root, "Calendar", "Weekly meeting");
    ASSERT_TRUE(meeting);
    const mail::ItemContent appointment = meeting->content();
    EXPECT_EQ(appointment.kind, "Appointment");
    const QStringList shown = lines(appointment);
    EXPECT_EQ(shown.mid(0, 3),
              QStringList({"Subject: Weekly meeting", "Start: 2011-06-22T05:30:00Z",
                           "End: 2011-06-22T06:00:00Z"}));
    EXPECT_TRUE(shown.contains("Show as: Busy")) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains("Organizer: Saqib Razzaq")) << shown.join('\n').toStdString();

    // Mail has none.
    EXPECT_TRUE(mailNamed(*sent.root, "Sent Items", "message 1") == nullptr ||
                mailNamed(*sent.root, "Sent Items", "message 1")->content().kind.isEmpty());
}

TEST_F(PstFixtureTest, AgreesWithPffexportOnEveryMailItem) {
    const QString pffexport = QStandardPaths::findExecutable("pffexport");
    if (pffexport.isEmpty())
        GTEST_SKIP() << "pffexport is not installed";
    for (const QString name : {"outlook-sample.pst", "sent-and-inbox.pst"}) {
        SCOPED_TRACE(name.toStdString());
        TempFolder out;
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(pffexport, {"-q", "-t", out.file("x"), pstFixture(name)});
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString top = out.file("x.export/Top of Personal Folders/");

        OpenedStore store(pstFixture(name));
        const StoreWalk walk = walkStore(*store.root, false);
        int compared = 0;
        for (const QString& folder : walk.folders) {
            const QStringList exported =
                QDir(top + folder).entryList({"Message*"}, QDir::Dirs, QDir::Name);
            const auto mail = walk.mail(folder);
            EXPECT_EQ(static_cast<int>(mail.size()), exported.size()) << folder.toStdString();
            for (const auto& item : mail) {
                QFile headers(top + folder +
                              QStringLiteral("/Message%1/OutlookHeaders.txt")
                                  .arg(item.position, 5, 10, QLatin1Char('0')));
                ASSERT_TRUE(headers.open(QIODevice::ReadOnly)) << headers.fileName().toStdString();
                const QString text = QString::fromUtf8(headers.readAll());
                const auto field = [&](const QString& label) {
                    const QRegularExpression line("^" + label + ":\\s*(.*)$",
                                                  QRegularExpression::MultilineOption);
                    return line.match(text).captured(1).trimmed();
                };
                EXPECT_EQ(item.subject, field("Subject"));
                EXPECT_EQ(item.senderName, field("Sender name"));
                EXPECT_EQ(item.senderAddress, field("Sender email address"));
                EXPECT_TRUE(field("Delivery time")
                                .startsWith(QLocale::c().toString(item.received.toUTC(),
                                                                  "MMM dd, yyyy HH:mm:ss")))
                    << field("Delivery time").toStdString();
                ++compared;
            }
        }
        EXPECT_EQ(compared, walk.mailCount());
    }
}

TEST_F(PstFixtureTest, BodiesInEveryFormAndWhatAPrintoutNeeds) {
    OpenedStore sample(pstFixture("outlook-sample.pst"));
    Folder& root = *sample.root;

    const auto html = mailNamed(root, "Inbox", "HTML body");
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->Body().contains("New Prices Launch July 1st"));
    const mail::ItemContent htmlContent = html->content();
    EXPECT_EQ(htmlContent.htmlCharset, "us-ascii");
    EXPECT_TRUE(htmlToText(mail::decodeHtml(htmlContent.htmlBody, htmlContent.htmlCharset))
                    .contains("New Prices Launch July 1st - Buy Now To Beat The Increase"));
    EXPECT_EQ(htmlContent.to, "saqib.razzaq@xp.local");
    EXPECT_EQ(htmlContent.sentOn.toUTC(),
              QDateTime(QDate(2011, 6, 21), QTime(23, 49, 21), Qt::UTC));
    // Received, it keeps the Date its sender wrote; the copy in Sent Items has no
    // Internet headers, so no clock of its own.
    EXPECT_EQ(htmlContent.sentOffset, 5 * 3600);
    EXPECT_EQ(mailNamed(root, "Sent Items", "HTML body")->content().sentOffset, std::nullopt);
    ASSERT_EQ(htmlContent.attachments.size(), 12);
    EXPECT_EQ(htmlContent.attachments[0].fileName, "image001.png");
    EXPECT_EQ(htmlContent.attachments[0].contentId, "image001.png@01CC3097.BF0BAC70");
    EXPECT_EQ(htmlContent.attachments[0].mimeType, "image/png");
    EXPECT_EQ(htmlContent.attachments[0].data.size(), 90089);
    EXPECT_TRUE(htmlContent.attachments[0].data.startsWith("\x89PNG\r\n"));

    const auto files = mailNamed(root, "Inbox", "Multiple attachments")->content();
    ASSERT_EQ(files.attachments.size(), 3);
    EXPECT_EQ(files.attachments[0].fileName, "text file.txt");
    EXPECT_EQ(files.attachments[0].data.size(), 29);
    EXPECT_EQ(files.attachments[1].fileName, "Sunset.jpg");
    EXPECT_TRUE(files.attachments[1].data.startsWith("\xff\xd8"));
    EXPECT_FALSE(files.attachments[1].embeddedItem);

    const auto embedded = mailNamed(root, "Inbox", "this message contains embedded MSG")->content();
    ASSERT_EQ(embedded.attachments.size(), 2);
    EXPECT_TRUE(embedded.attachments[0].embeddedItem);
    EXPECT_EQ(embedded.attachments[0].embeddedSubject, "message 1");
    EXPECT_EQ(embedded.attachments[1].embeddedSubject, "message 2");
    EXPECT_TRUE(embedded.attachments[0].data.isEmpty());

    // The text taken from the HTML body reads as the stored plain text does.
    const auto short_ = mailNamed(root, "Inbox", "message 2");
    const mail::ItemContent shortContent = short_->content();
    EXPECT_EQ(
        simplified(htmlToText(mail::decodeHtml(shortContent.htmlBody, shortContent.htmlCharset))),
        simplified(short_->Body()));

    // An appointment keeps its text as RTF too; both read the same.
    const auto meeting = mailNamed(root, "Calendar", "Weekly meeting");
    ASSERT_TRUE(meeting);
    const mail::ItemContent meetingContent = meeting->content();
    ASSERT_FALSE(meetingContent.rtfBody.isEmpty());
    EXPECT_EQ(rtfToText(meetingContent.rtfBody), "The usual weekly meeting");
    EXPECT_EQ(simplified(meeting->Body()), "The usual weekly meeting");
}

TEST_F(PstFixtureTest, PrintingFailsUntilThePrinterExists) {
    OpenedStore sample(pstFixture("outlook-sample.pst"));
    const auto item = mailNamed(*sample.root, "Inbox", "message 1");
    ASSERT_TRUE(item);
    try {
        item->PrintOut();
        FAIL() << "PrintOut succeeded";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), "Printing is not available");
    }
}
