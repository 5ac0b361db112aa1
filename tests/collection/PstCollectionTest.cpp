// "Get Emails From Outlook" on real Outlook data files, through the program's
// own Outlook stand-in.
#include "app/Form1.h"
#include "outlook/store/PstOutlook.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

class PstCollectionTest : public ::testing::Test {
protected:
    test::AppHarness h;
    std::unique_ptr<app::Form1> form;

    void SetUp() override {
        if (!QDir(PENDREL_FIXTURES_DIR).exists())
            FAIL() << "the mail store fixtures are missing from " PENDREL_FIXTURES_DIR;
        // An empty profile: the stand-in's profile folder lies in the test's home.
        form = std::make_unique<app::Form1>(h.ctx,
                                            outlook::pstApplicationFactory(h.root.file("profile")));
        form->Form_Load();
    }

    QString copyFixture(const QString& name) {
        const QString target = h.root.file(name);
        QFile::copy(QStringLiteral(PENDREL_FIXTURES_DIR "/pst/") + name, target);
        return target;
    }

    void collect(const QString& path) {
        form->Option4->click();
        form->Text2->setText(path);
        form->PushButton1->click();
    }

    QStringList column(int sub) const {
        QStringList values;
        const auto& list = form->ListView1->items();
        for (int i = 1; i <= list.count(); ++i)
            values << (sub == 0 ? list.text(i) : list.subItem(i, sub));
        return values;
    }
};

// The counts are those the file's own export tool finds as top-level messages of
// each folder (embedded messages are attachments, not items).
TEST_F(PstCollectionTest, EveryMailItemOfTheFileIsListedUnderItsStoreName) {
    collect(copyFixture("sent-and-inbox.pst"));
    const int rows = form->ListView1->items().count();
    EXPECT_EQ(rows, 31);
    EXPECT_EQ(column(1), QStringList(31, "Sent Items"));
    EXPECT_EQ(column(0), QStringList(31, "Personal folders"));
    const QStringList ids = column(7);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), rows);
    for (const QString& root : column(0))
        EXPECT_FALSE(root.isEmpty());
    EXPECT_TRUE(h.errorBoxes().empty());
    ASSERT_FALSE(h.ui.boxes().empty());
    EXPECT_EQ(h.ui.boxes().back().request.text, "Done.");
}

TEST_F(PstCollectionTest, InboxAndSentItemsOfTheSampleStore) {
    collect(copyFixture("outlook-sample.pst"));
    const QStringList folders = column(1);
    EXPECT_EQ(folders.count("Inbox"), 8);
    EXPECT_EQ(folders.count("Sent Items"), 6);
    EXPECT_EQ(folders.size(), 14);
    EXPECT_TRUE(h.errorBoxes().empty());
}

TEST_F(PstCollectionTest, AFileWithoutMailListsNothing) {
    collect(copyFixture("distribution-list.pst"));
    EXPECT_EQ(form->ListView1->items().count(), 0);
    EXPECT_TRUE(h.errorBoxes().empty());
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(h.ui.boxes().back().request.text, "Done.");
}

TEST_F(PstCollectionTest, DamagedFilesAreReportedAndListNothing) {
    const QString source = copyFixture("outlook-sample.pst");
    QFile original(source);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    for (const qsizetype size : {qsizetype(0), qsizetype(100), qsizetype(600), bytes.size() / 3}) {
        const QString damaged =
            h.root.write(QStringLiteral("damaged-%1.pst").arg(size), bytes.left(size));
        h.ui.clearRecords();
        form->ListView1->items().clear();
        collect(damaged);
        EXPECT_FALSE(h.errorBoxes().empty()) << size;
        ASSERT_FALSE(h.ui.boxes().empty());
        EXPECT_EQ(h.ui.boxes().back().request.text, "Done.");
    }
    const QString notPst = h.root.write("not-a-store.pst", "This is plain text, not a store.");
    h.ui.clearRecords();
    collect(notPst);
    EXPECT_EQ(form->ListView1->items().count(), 0);
    EXPECT_FALSE(h.errorBoxes().empty());
}

} // namespace

// The command line's --find chooses the messages that the window's Find lists,
// by the same rule: a name, a word of a body, a piece of the received date.
TEST_F(PstCollectionTest, FindAndTheCommandLineChooseTheSameMessages) {
    const QString store = copyFixture("outlook-sample.pst");
    form->Option4->click();
    form->Text2->setText(store);
    for (const QString& text : {QStringLiteral("microsoft"), QStringLiteral("attachment"),
                                QStringLiteral("2011"), QStringLiteral("nowhere at all")}) {
        form->Text1->setText(text);
        form->PushButton2->click();
        QStringList listed = column(6);
        listed.sort();

        QProcess run;
        run.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
                  {store, "-o", h.root.file("out-" + text), "--find", text, "--quiet", "--report",
                   h.root.file("find.csv")});
        ASSERT_TRUE(run.waitForFinished(300000));
        QFile report(h.root.file("find.csv"));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        QStringList exported;
        for (const QByteArray& line : report.readAll().split('\n'))
            if (line.contains(",exported,"))
                exported << QString::fromUtf8(line.split(',').value(2));
        exported.sort();
        EXPECT_EQ(exported, listed) << text.toStdString();
    }
}
