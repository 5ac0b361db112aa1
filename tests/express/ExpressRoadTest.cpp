// The Outlook Express road as a user walks it, on the real window with real
// clicks and keys: an identity's store found through the registry, its DBX file
// converted by the real converter, every message exported and the window closed.
#include "app/Form2.h"
#include "platform/ProcessStart.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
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
    QString out = h.root.file("pdf");
    // The message files that the conversion left for the list.
    QStringList convertedFiles;

    void SetUp() override {
        const QString converter = QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML");
        const QString fixture = QStringLiteral(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx");
        if (QStandardPaths::findExecutable("undbx").isEmpty() || !QFile::exists(converter) ||
            !QFile::exists(fixture))
            FAIL() << "undbx, the converter or the DBX fixture is missing";
        QFile::copy(converter, ctx.programFile("DBXToEML"));
        h.printerSystem.printers = {"Office"};
        h.printers.setDefaultPrinter("Office");

        const QString id = "{5B7C1D2E-8F3A-4B6C-9D0E-1F2A3B4C5D6E}";
        const QString store =
            "Local Settings/Application Data/Identities/" + id + "/Microsoft/Outlook Express";
        // The home folder is the test program's: start from no store at all.
        QDir(QDir::homePath() + "/Local Settings").removeRecursively();
        QDir().mkpath(QDir::homePath() + "/" + store);
        ASSERT_TRUE(QFile::copy(fixture, QDir::homePath() + "/" + store + "/Inbox.dbx"));
        // A file beside the store folder whose name merely starts like it.
        QFile::copy(fixture, QDir::homePath() + "/" + store + " Backup.dbx");
        const QString exported =
            h.root.write("identity.reg",
                         identityExport(id, "%UserProfile%\\" + QString(store).replace('/', '\\')));
        ASSERT_EQ(h.registry.importFile(exported), 0);
        QDir().mkpath(out);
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
        QTest::keyClicks(form.Text3, out + "/");
        EXPECT_EQ(form.Text3->text(), out + "/");
        QTest::mouseClick(form.PushButton7, Qt::LeftButton); // Start Exporting
        QTest::keyClick(form.Text3, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    }

    QStringList pdfs() const { return QDir(out).entryList({"*.pdf"}, QDir::Files); }
};

TEST_F(ExpressRoadTest, AnIdentitysStoreBecomesOnePdfPerMessage) {
    walkTheRoad();
    EXPECT_TRUE(h.errorBoxes().empty());
    EXPECT_EQ(pdfs().size(), 28);
    for (const QString& name : pdfs())
        EXPECT_FALSE(name.contains("=?") || name.contains("?=")) << name.toStdString();
    const QRegularExpression news(
        QString::fromUtf8("^Fw  Católica EAD - Novidades Atualizadas  Rematrícula_\\d+\\.pdf$"));
    // The store holds that message twice (sent six seconds apart).
    EXPECT_EQ(pdfs().filter(news).size(), 2) << pdfs().join('\n').toStdString();
    EXPECT_EQ(convertedFiles.size(), 28);
    EXPECT_TRUE(QDir(ctx.programFolder).entryList({"*.eml", "*.mht"}, QDir::Files).isEmpty());
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

// An installed copy whose folder the user may not write in: the messages are
// converted into the user's own folder in its place, exported from there and
// removed from there; nothing is written beside the program.
TEST_F(ExpressRoadTest, AnInstalledCopyConvertsInTheUsersOwnFolder) {
    ctx.workFolder = h.root.file("data/Tarnwick/Pendrel/program");
    QDir().mkpath(ctx.workFolder);
    walkTheRoad();
    EXPECT_TRUE(h.errorBoxes().empty());
    EXPECT_EQ(pdfs().size(), 28);
    EXPECT_EQ(convertedFiles.size(), 28);
    EXPECT_EQ(QDir(ctx.programFolder).entryList(QDir::Files), QStringList{"DBXToEML"});
    EXPECT_TRUE(QDir(ctx.workFolder).entryList({"*.eml", "*.mht"}, QDir::Files).isEmpty());
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

} // namespace
