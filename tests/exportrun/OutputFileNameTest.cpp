// The file name of an exported message, as the export runs build it and hand it
// to the PDF writer's driver.
#include "export/DriverFileSteps.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel;
using pdfexport::OutputFileName;

namespace {

TEST(OutputFileNameTest, TheEightCharactersBecomeBlanksAndNothingElseChanges) {
    EXPECT_EQ(OutputFileName("Re: Q3/Q4 plan?", 2), "Re  Q3 Q4 plan _2.pdf");
    EXPECT_EQ(OutputFileName("", 1), "_1.pdf");
    EXPECT_EQ(OutputFileName("say \"hi\"", 3), "say \"hi\"_3.pdf");
    EXPECT_EQ(OutputFileName("a\\b*c:d?e<f>g|h/i", 4), "a b c d e f g h i_4.pdf");
    EXPECT_EQ(OutputFileName("  spaced  ", 5), "  spaced  _5.pdf");
    EXPECT_EQ(OutputFileName("Relatório", 6), "Relatório_6.pdf");
    EXPECT_EQ(OutputFileName("many", 40000), "many_40000.pdf");
}

TEST(OutputFileNameTest, ControlFormatAndSeparatorCharactersBecomeBlanks) {
    const QString nul(QChar(0));
    EXPECT_EQ(OutputFileName("nul" + nul + "after", 1), "nul after_1.pdf");
    EXPECT_EQ(OutputFileName("line\nend\r\tx\x1B[31m\x7F", 2), "line end  x [31m _2.pdf");
    EXPECT_EQ(OutputFileName(QString::fromUtf8("inv\u202Efdp.exe"), 3), "inv fdp.exe_3.pdf");
    for (const int mark : {0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067,
                           0x2068, 0x2069, 0x0085})
        EXPECT_EQ(OutputFileName(QString(QChar(mark)), 4), " _4.pdf") << mark;
    // Characters that only look alike stay; invisible ones (format characters,
    // a tag character outside the first plane) and the separators do not.
    EXPECT_EQ(OutputFileName(QString::fromUtf8("\u2215\u00A0\u200B"), 5),
              QString::fromUtf8("\u2215\u00A0 _5.pdf"));
    EXPECT_EQ(OutputFileName(QString::fromUtf8("a\uFEFFb\u061Cc\u2028d\u2029e\U000E0041f"), 6),
              "a b c d e f_6.pdf");
    // A leading dot would hide the file.
    EXPECT_EQ(OutputFileName(".profile", 7), "_profile_7.pdf");
}

TEST(OutputFileNameTest, ALongNameIsCutBeforeItsNumberToLeaveRoomBesideIt) {
    for (int bytes = 240; bytes <= 300; ++bytes) {
        const QString name = OutputFileName(QString(bytes - 6, 'a'), 7); // "_7.pdf" is 6
        EXPECT_EQ(name.toUtf8().size(), std::min(bytes, pdfexport::kMaxFileNameBytes));
        EXPECT_TRUE(name.endsWith("a_7.pdf"));
    }
    const QString wide = OutputFileName(QString(200, QChar(0x00E9)), 12345);
    EXPECT_LE(wide.toUtf8().size(), pdfexport::kMaxFileNameBytes);
    EXPECT_TRUE(wide.endsWith(QChar(0x00E9) + QString("_12345.pdf")));
}

// Through the steps of the export runs and the real driver.
class NamedExportTest : public ::testing::Test {
protected:
    test::AppHarness h;
    QString out = h.root.file("out");
    void SetUp() override { QDir().mkpath(out); }

    void exportAs(const QString& subject, qint64 sequence) {
        auto trap = core::ErrorTrap::silent();
        pdfexport::DriverFileState state;
        pdfexport::nameFileForDriver(
            trap, {146, 164, 168, 170, 172, 174, 176, 178}, h.registry, [&] { return subject; },
            sequence, [&] { return out + "/"; }, state);
        h.pdfWriter.print({subject, "%PDF-1.4 " + subject.toUtf8()});
    }
    QStringList files() const {
        return QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

TEST_F(NamedExportTest, SubjectsThatDifferAfterAZeroGiveTwoFiles) {
    const QString nul(QChar(0));
    exportAs("nul" + nul + "after", 1);
    exportAs("nul" + nul + "other", 2);
    EXPECT_EQ(files(), (QStringList{"nul after_1.pdf", "nul other_2.pdf"}));
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(NamedExportTest, LineEndsEscapesAndOverridesNeverReachTheFolder) {
    exportAs("a\nb\x1B"
             "c\x7F"
             "d" +
                 QString(QChar(0x202E)) + "fdp.exe",
             1);
    EXPECT_EQ(files(), QStringList{"a b c d fdp.exe_1.pdf"});
}

TEST_F(NamedExportTest, NamesAtTheFileSystemsLimitAreReplacedByTheNextExport) {
    // Subjects whose whole name would be 249 to 255 bytes long.
    for (int bytes = 249; bytes <= 255; ++bytes)
        exportAs(QString(bytes - 6, QChar('a' + bytes - 249)), 1);
    const QStringList first = files();
    ASSERT_EQ(first.size(), 7);
    for (int bytes = 249; bytes <= 255; ++bytes)
        exportAs(QString(bytes - 6, QChar('a' + bytes - 249)), 1);
    EXPECT_EQ(files(), first); // replaced, none added, no temporary left
    EXPECT_TRUE(h.ui.boxes().empty());
}

} // namespace
