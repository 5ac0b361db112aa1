// "Get Emails From Outlook", Find, the check commands and the PST file choice,
// driven on the real main window against an Outlook held in memory.
#include "outlook/MailClient.h"
#include "support/MainWindowTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace pendrel;
using outlook::testing::FakeFolder;
using platform::MessageIcon;

namespace {

class CollectionCommandsTest : public test::MainWindowTest {
protected:
    QString pst;

    void SetUp() override {
        openWindow();
        pst = h.root.write("mail/archive.pst", "data");
        FakeFolder& personal = outlook.store("Personal Folders");
        personal.folder("Inbox").mail("profile mail 1");
        personal.folder("Inbox").mail("profile mail 2").setBody("contains Needle");
        outlook.store("Second Store").folder("Sent Items").mail("second store mail");
        outlook.dataFile(pst, "Archive").path("Old/2019").mail("archived mail");
    }

    void usePst(const QString& path) {
        form->Option4->click();
        form->Text2->setText(path);
    }

    QStringList subjects() const {
        QStringList result;
        for (int i = 1; i <= form->ListView1->items().count(); ++i)
            result << form->ListView1->items().subItem(i, 6);
        return result;
    }

    std::vector<int> reportedLines(const QString& procedure) const {
        return h.reportedLines("Form1." + procedure);
    }

    void expectDoneBox() const {
        ASSERT_FALSE(h.ui.boxes().empty());
        const auto& done = h.ui.boxes().back();
        EXPECT_EQ(done.request.text, "Done.");
        EXPECT_EQ(done.shownTitle, "Done");
        EXPECT_EQ(done.request.icon, MessageIcon::Information);
    }
};

TEST_F(CollectionCommandsTest, ProfileStoresAreWalkedInOrderAndDoneEndsTheRun) {
    form->ListView1->items().add(QStringList{"old row"});
    form->PushButton1->click();
    EXPECT_EQ(subjects(), (QStringList{"profile mail 1", "profile mail 2", "second store mail"}));
    EXPECT_EQ(form->ListView1->items().text(3), "Second Store");
    expectDoneBox();
    EXPECT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(form->MousePointer().value(), 0);
    EXPECT_FALSE(form->FilterActive);
    EXPECT_EQ(form->OutlookVersion, 16);
    EXPECT_EQ(outlook.liveApplications(), 0); // released at the end of the run
}

TEST_F(CollectionCommandsTest, APstFileIsAttachedForTheWalkOnly) {
    usePst(pst);
    form->PushButton1->click();
    EXPECT_EQ(subjects(), QStringList{"archived mail"});
    EXPECT_EQ(form->ListView1->items().text(1), "Archive");
    EXPECT_EQ(form->ListView1->items().subItem(1, 1), "Old");
    EXPECT_EQ(form->ListView1->items().subItem(1, 2), "2019");
    EXPECT_TRUE(outlook.log().contains("AddStore " + pst));
    EXPECT_TRUE(outlook.log().contains("RemoveStore Archive"));
    EXPECT_EQ(outlook.rootNames(), (QStringList{"Personal Folders", "Second Store"}));
    expectDoneBox();
}

TEST_F(CollectionCommandsTest, PstChecksComeFirstAndKeepTheList) {
    form->ListView1->items().add(QStringList{"kept"});
    usePst("   ");
    form->PushButton1->click();
    usePst(h.root.file("mail/missing.pst"));
    form->PushButton1->click();
    ASSERT_EQ(h.boxTexts(), (QStringList{"You forgot to input PST File.", "PST File not found."}));
    EXPECT_EQ(h.ui.boxes()[0].request.icon, MessageIcon::Warning);
    EXPECT_EQ(h.ui.boxes()[1].request.icon, MessageIcon::Warning);
    EXPECT_EQ(h.ui.boxes()[0].shownTitle, "Pendrel");
    EXPECT_EQ(form->ListView1->items().count(), 1);
    EXPECT_TRUE(outlook.log().isEmpty());
}

TEST_F(CollectionCommandsTest, PstSearchHonoursWildcardsAndIgnoresHiddenFiles) {
    usePst(h.root.file("mail/arch*.pst"));
    form->PushButton1->click();
    EXPECT_FALSE(h.boxTexts().contains("PST File not found."));
    h.ui.clearRecords();
    const QString hidden = h.root.write("mail/.hidden.pst", "x");
    usePst(hidden);
    form->PushButton1->click();
    EXPECT_EQ(h.boxTexts(), QStringList{"PST File not found."});
}

TEST_F(CollectionCommandsTest, ProfileSourceNeedsOutlookAsTheMailProgram) {
    outlook.setCreatable(false);
    form->PushButton1->click();
    outlook.setCreatable(true);
    platform::HKEY key = 0;
    h.registry.createKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", &key);
    h.registry.setString(key, "", "Outlook Express");
    form->PushButton1->click();
    h.registry.setString(key, "", "Another Mail Program");
    form->PushButton1->click();
    h.registry.closeKey(key);
    const QString expressOnly = "It appears that you only have Outlook Express installed.";
    EXPECT_EQ(h.boxTexts(),
              (QStringList{"MS Outlook does not appear to be installed on this computer.",
                           expressOnly, expressOnly}));
    for (const auto& box : h.ui.boxes())
        EXPECT_EQ(box.request.icon, MessageIcon::None);
}

TEST_F(CollectionCommandsTest, WithoutOutlookEveryStepThatNeedsItIsReported) {
    outlook.setCreatable(false);
    form->getAllEmailOutlook(); // the profile source
    EXPECT_EQ(reportedLines("getAllEmailOutlook"), (std::vector<int>{102, 104, 106, 110}));
    expectDoneBox();

    h.ui.clearRecords();
    usePst(pst);
    form->PushButton1->click(); // a PST source does not ask whether Outlook exists
    EXPECT_EQ(reportedLines("getAllEmailOutlook"),
              (std::vector<int>{102, 104, 106, 124, 126, 128, 132}));
    expectDoneBox();
    EXPECT_EQ(form->ListView1->items().count(), 0);
    EXPECT_EQ(form->MousePointer().value(), 0);
    // The plain closing wording.
    ASSERT_FALSE(h.errorBoxes().empty());
    EXPECT_TRUE(h.errorBoxes()[0].text.endsWith("\r\rPlease email support@tarnwick.example"));
}

TEST_F(CollectionCommandsTest, AFailedAttachNeverDetachesAnotherStore) {
    const QString unknown = h.root.write("mail/unknown.pst", "not known to this Outlook");
    usePst(unknown);
    outlook.session().failOn("AddStore");
    form->PushButton1->click();
    EXPECT_EQ(reportedLines("getAllEmailOutlook"), std::vector<int>{124});
    EXPECT_FALSE(outlook.log().join('\n').contains("RemoveStore"));
    EXPECT_EQ(outlook.rootNames(), (QStringList{"Personal Folders", "Second Store"}));
    EXPECT_EQ(form->ListView1->items().count(), 0);
    expectDoneBox();
}

TEST_F(CollectionCommandsTest, AFileOpenAlreadyIsCollectedFromItsOpenStoreAndStaysAttached) {
    usePst(pst);
    auto application = outlook.factory()("Outlook.Application");
    auto session = application->GetNamespace("MAPI");
    session->AddStore(pst); // the profile has the file open already ...
    outlook.store("Opened Later").folder("Inbox").mail("later store mail"); // ... not last
    outlook.clearLog();
    form->PushButton1->click();
    EXPECT_TRUE(h.errorBoxes().empty());
    EXPECT_EQ(subjects(), QStringList{"archived mail"});
    EXPECT_EQ(form->ListView1->items().text(1), "Archive");
    EXPECT_FALSE(outlook.log().join('\n').contains("RemoveStore"));
    EXPECT_EQ(outlook.rootNames(),
              (QStringList{"Personal Folders", "Second Store", "Archive", "Opened Later"}));
    expectDoneBox();
}

TEST_F(CollectionCommandsTest, OldOutlookVersionsShowNoAddresses) {
    outlook.setVersion("9.0.0.2711");
    outlook.roots().front()->folder("Inbox").mail("addressed").setSender("Ann", "ann@example.org");
    form->PushButton1->click();
    EXPECT_EQ(form->OutlookVersion, 9);
    for (int i = 1; i <= form->ListView1->items().count(); ++i)
        EXPECT_EQ(form->ListView1->items().subItem(i, 5), "");
}

TEST(MajorVersionTest, LeadingNumberRoundedHalfToEven) {
    EXPECT_EQ(outlook::majorVersion("11.0.0.8169"), 11);
    EXPECT_EQ(outlook::majorVersion("9.0.0.2711"), 9);
    EXPECT_EQ(outlook::majorVersion("10.5"), 10);
    EXPECT_EQ(outlook::majorVersion("11.5.1"), 12);
    EXPECT_EQ(outlook::majorVersion(" 16"), 16);
    EXPECT_EQ(outlook::majorVersion("none"), 0);
    EXPECT_THROW(outlook::majorVersion("99999.0"), Failure);
}

TEST_F(CollectionCommandsTest, ASecondCollectionWhileOneRunsIsRefusedQuietly) {
    int clicks = 0;
    h.events.onPump([&](int) {
        if (clicks++ == 0) {
            form->PushButton1->click();
            form->PushButton2->click();
        }
    });
    form->PushButton1->click();
    EXPECT_EQ(subjects(), (QStringList{"profile mail 1", "profile mail 2", "second store mail"}));
    EXPECT_EQ(h.ui.boxes().size(), 1u); // one "Done."
    EXPECT_FALSE(form->isCollecting());
}

TEST_F(CollectionCommandsTest, FindCollectsOnlyMatchesAndTheNextRunListsAllAgain) {
    form->Text1->setText("needle");
    form->PushButton2->click();
    EXPECT_EQ(subjects(), QStringList{"profile mail 2"});
    EXPECT_FALSE(form->FilterActive);
    expectDoneBox();

    form->PushButton1->click();
    EXPECT_EQ(subjects().size(), 3);

    form->Text1->setText("occurs nowhere");
    form->PushButton2->click();
    EXPECT_EQ(form->ListView1->items().count(), 0);
    expectDoneBox();

    form->Text1->setText("");
    form->PushButton2->click();
    EXPECT_EQ(subjects().size(), 3);
}

TEST_F(CollectionCommandsTest, FindChecksThePstSourceButNotTheMailProgram) {
    form->ListView1->items().add(QStringList{"kept"});
    usePst(" ");
    form->PushButton2->click();
    EXPECT_EQ(h.boxTexts(), QStringList{"You forgot to input PST File."});
    EXPECT_EQ(form->ListView1->items().count(), 1);
    EXPECT_FALSE(form->FilterActive);

    h.ui.clearRecords();
    form->Option3->click();
    outlook.setCreatable(false);
    form->PushButton2->click();
    EXPECT_EQ(reportedLines("getAllEmailOutlook"), (std::vector<int>{102, 104, 106, 110}));
    EXPECT_EQ(form->ListView1->items().count(), 0);
    expectDoneBox();
}

TEST_F(CollectionCommandsTest, CheckAndUncheckAllTouchEveryRow) {
    form->PushButton5->click(); // empty list: nothing happens
    EXPECT_TRUE(h.ui.boxes().empty());
    form->PushButton1->click();
    form->PushButton5->click();
    auto& list = form->ListView1->items();
    for (int i = 1; i <= list.count(); ++i)
        EXPECT_TRUE(list.checked(i));
    form->PushButton6->click();
    for (int i = 1; i <= list.count(); ++i)
        EXPECT_FALSE(list.checked(i));
}

TEST_F(CollectionCommandsTest, ThePstFileIsPickedWithTheFileDialog) {
    form->Text2->setText("/kept.pst");
    form->PushButton8->click(); // cancelled
    EXPECT_EQ(form->Text2->text(), "/kept.pst");
    h.ui.answerNextOpen({"/mail/chosen.pst"});
    form->PushButton8->click();
    EXPECT_EQ(form->Text2->text(), "/mail/chosen.pst");
    EXPECT_EQ(h.reopenSettings().read("PST File", ""), "/mail/chosen.pst");
    ASSERT_EQ(h.ui.openRequests().size(), 2u);
    EXPECT_EQ(h.ui.openRequests()[0].title, "Select PST File");
    EXPECT_EQ(h.ui.openRequests()[0].filter, "All PST Files (*.pst)|*.pst|");
    EXPECT_EQ(h.ui.openRequests()[0].fileName, "");
}

} // namespace
