// The Outlook Express road as a user walks it, on the real window with real
// clicks and keys: an identity's store found through the registry, its DBX file
// converted by the real converter, every message exported and the window closed.
#include "LargeDbx.h"
#include "app/Form2.h"
#include "platform/ProcessStart.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// A registry file as the Windows registry editor exports an identity: the store
// folder is an expandable text, written without a final separator.
QByteArray identityExport(const QString& id, const QString& storeRoot) {
    QString hex;
    for (const QChar c : storeRoot + QChar(0))
        hex += QStringLiteral("%1,%2,")
                   .arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0'))
                   .arg(c.unicode() >> 8, 2, 16, QLatin1Char('0'));
    hex.chop(1);
    return QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_CURRENT_USER\\Identities\\%1]\r\n"
                          "\"Username\"=\"Main Identity\"\r\n\r\n"
                          "[HKEY_CURRENT_USER\\Identities\\%1\\Software\\Microsoft\\Outlook "
                          "Express\\5.0]\r\n"
                          "\"Store Root\"=hex(2):%2\r\n")
        .arg(id, hex)
        .toUtf8();
}

// The road from "Search For Outlook Express" to Esc, on a context whose converter
// is the real one.
class ExpressRoadTest : public ::testing::Test {
protected:
    test::AppHarness h;
    platform::QtProcessStarter starter;
    core::AppContext ctx = h.contextWith(starter);
    // A folder that does not exist yet, typed without its final "/".
    QString out = h.root.file("pdfs/from express");
    QString storeFolder;
    // The message files that the conversion left for the list.
    QStringList convertedFiles;

    void SetUp() override {
        const QString converter = QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML");
        const QString fixture = QStringLiteral(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx");
        if (QStandardPaths::findExecutable("undbx").isEmpty() || !QFile::exists(converter) ||
            !QFile::exists(fixture))
            FAIL() << "undbx, the converter or the DBX fixture is missing";
        QFile::copy(converter, ctx.programFile("DBXToEML"));

        const QString id = "{5B7C1D2E-8F3A-4B6C-9D0E-1F2A3B4C5D6E}";
        const QString store =
            "Local Settings/Application Data/Identities/" + id + "/Microsoft/Outlook Express";
        // The home folder is the test program's: start from no store at all.
        QDir(QDir::homePath() + "/Local Settings").removeRecursively();
        storeFolder = QDir::homePath() + "/" + store;
        QDir().mkpath(storeFolder);
        ASSERT_TRUE(QFile::copy(fixture, storeFolder + "/Inbox.dbx"));
        // A file beside the store folder whose name merely starts like it.
        QFile::copy(fixture, QDir::homePath() + "/" + store + " Backup.dbx");
        const QString exported =
            h.root.write("identity.reg",
                         identityExport(id, "%UserProfile%\\" + QString(store).replace('/', '\\')));
        ASSERT_EQ(h.registry.importFile(exported), 0);
    }

    void chooseOfficePrinter() {
        h.printerSystem.printers = {"Office"};
        h.printers.setDefaultPrinter("Office");
    }

    // Search, select all, extract, select all messages, type the folder, export, Esc.
    void walkTheRoad() {
        QWidget owner;
        app::Form2 form(ctx, &owner);
        form.Form_Load();
        form.show();
        QTest::mouseClick(form.PushButton14, Qt::LeftButton); // Search For Outlook Express
        ASSERT_EQ(form.ListView1->items().count(), 1);
        EXPECT_TRUE(form.ListView1->items().text(1).endsWith("/Outlook Express/Inbox.dbx"));
        QTest::mouseClick(form.PushButton5, Qt::LeftButton); // Select All Items
        QTest::mouseClick(form.PushButton2, Qt::LeftButton); // Extract Emails
        ASSERT_EQ(form.ListView2->items().count(), 28);
        convertedFiles = QDir(ctx.workFolder).entryList({"*.eml"}, QDir::Files);
        QTest::mouseClick(form.PushButton4, Qt::LeftButton); // Select All Items (messages)
        form.Text3->setFocus();
        QTest::keyClick(form.Text3, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.Text3, out);
        EXPECT_EQ(form.Text3->text(), out);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton); // Start Exporting
        QTest::keyClick(form.Text3, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    }

    QStringList pdfs() const { return QDir(out).entryList({"*.pdf"}, QDir::Files); }

    QStringList messageCopies() const {
        return QDir(ctx.workFolder)
            .entryList({"*.eml", "*.mht", ".DBXToEML-*"},
                       QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// A fresh machine: no printer at all, the typed folder not made yet.
TEST_F(ExpressRoadTest, AnIdentitysStoreBecomesOnePdfPerMessage) {
    const QStringList printersBefore = h.printerSettings();
    walkTheRoad();
    // "Done." after the extraction and after the export, and no other box.
    EXPECT_EQ(h.boxTexts(), (QStringList{"Done.", "Done."}));
    EXPECT_EQ(pdfs().size(), 28);
    for (const QString& name : pdfs())
        EXPECT_FALSE(name.contains("=?") || name.contains("?=")) << name.toStdString();
    const QRegularExpression news(
        QString::fromUtf8("^Fw  Católica EAD - Novidades Atualizadas  Rematrícula_\\d+\\.pdf$"));
    // The store holds that message twice (sent six seconds apart).
    EXPECT_EQ(pdfs().filter(news).size(), 2) << pdfs().join('\n').toStdString();
    EXPECT_EQ(convertedFiles.size(), 28);
    EXPECT_TRUE(messageCopies().isEmpty()) << messageCopies().join(" ").toStdString();
    EXPECT_EQ(h.printerSettings(), printersBefore);
    ASSERT_FALSE(h.printerSettings().isEmpty());
    EXPECT_EQ(h.printerSettings()[0], "Device absent");
}

// An installed copy whose folder the user may not write in: the messages are
// converted into the user's own folder in its place, exported from there and
// removed from there; nothing is written beside the program.
TEST_F(ExpressRoadTest, AnInstalledCopyConvertsInTheUsersOwnFolder) {
    ctx.workFolder = h.root.file("data/Tarnwick/Pendrel/program");
    QDir().mkpath(ctx.workFolder);
    chooseOfficePrinter();
    walkTheRoad();
    EXPECT_TRUE(h.errorBoxes().empty());
    EXPECT_EQ(pdfs().size(), 28);
    EXPECT_EQ(convertedFiles.size(), 28);
    EXPECT_EQ(QDir(ctx.programFolder).entryList(QDir::Files), QStringList{"DBXToEML"});
    EXPECT_TRUE(QDir(ctx.workFolder).entryList({"*.eml", "*.mht"}, QDir::Files).isEmpty());
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

// A folder that cannot be made is said once, with the system's reason, and
// nothing is printed: no box per message, no "Done.", the printer untouched.
TEST_F(ExpressRoadTest, AFolderThatCannotBeMadeIsReportedOnceAndNothingIsPrinted) {
    chooseOfficePrinter();
    const QString file = h.root.write("pdfs/notes", "a file, not a folder");
    out = file + "/express";
    walkTheRoad();
    ASSERT_EQ(h.boxTexts().size(), 2) << h.boxTexts().join(" | ").toStdString();
    EXPECT_EQ(h.boxTexts()[0], "Done."); // the extraction's
    EXPECT_EQ(h.reportedLines("Form2.PushButton7_Click"), std::vector<int>{100});
    EXPECT_TRUE(h.boxTexts()[1].contains("Not a directory")) << h.boxTexts()[1].toStdString();
    EXPECT_EQ(QDir(h.root.file("pdfs")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"notes"});
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_TRUE(messageCopies().isEmpty());
}

// Closing the window while a large folder file is being converted ends the
// command with the converter run in progress: every message written is deleted,
// also those written after the window's own clean-up, and no box appears.
TEST_F(ExpressRoadTest, ClosingDuringExtractLeavesNoMessageAndShowsNoBox) {
    QFile fixture(QStringLiteral(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // Over 2,500 messages, 37 MB: more than a second per file.
    const QByteArray large = test::largeDbx(fixture.readAll(), 100);
    for (const char* name : {"Inbox.dbx", "Sent Items.dbx", "Deleted Items.dbx"}) {
        QFile file(storeFolder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(large);
    }
    QWidget owner;
    app::Form2 form(ctx, &owner);
    form.Form_Load();
    form.show();
    QTest::mouseClick(form.PushButton14, Qt::LeftButton); // Search For Outlook Express
    ASSERT_EQ(form.ListView1->items().count(), 3);
    QTest::mouseClick(form.PushButton5, Qt::LeftButton); // Select All Items

    // Close once the second file's messages are coming out: the first file's are
    // listed by then, the second's half written.
    int converted = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        converted = form.ListView2->items().count();
        const QStringList working =
            QDir(ctx.workFolder).entryList({".DBXToEML-*"}, QDir::Dirs | QDir::Hidden);
        if (converted > 0 && !working.isEmpty() &&
            QDir(ctx.workFile(working[0]) + "/out/folder").count() > 1000) {
            watch.stop();
            form.windowHandle()->close();
        }
    });
    watch.start(5);
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(form.PushButton2, Qt::LeftButton); // Extract Emails
    watch.stop();

    EXPECT_FALSE(form.isVisible());
    EXPECT_GT(converted, 2500);
    EXPECT_TRUE(messageCopies().isEmpty()) << messageCopies().join(" ").toStdString();
    EXPECT_TRUE(h.ui.boxes().empty()) << h.boxTexts().join(" | ").toStdString();
    // The converter is ended, not waited out, and the third file never starts.
    QProcess running;
    running.start("pgrep", {"-f", ctx.programFile("DBXToEML")});
    running.waitForFinished(10000);
    EXPECT_TRUE(running.readAllStandardOutput().isEmpty());
    EXPECT_LT(took.elapsed(), 60000);
}

} // namespace
