// The PDF writer's driver: one PDF per job at the path its registry key names,
// written whole or not at all, and never silently lost.
#include "SamplePdf.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pendrel;
using platform::PdfWriterDriver;

namespace {

class PdfWriterDriverTest : public ::testing::Test {
protected:
    test::AppHarness h;
    QString out = h.root.file("out");

    void SetUp() override { QDir().mkpath(out); }

    void setValues(const QString& outputFile, const QString& bypass) {
        platform::HKEY key = 0;
        ASSERT_EQ(h.registry.createKey(platform::HKEY_CURRENT_USER, PdfWriterDriver::kKey, &key),
                  0);
        h.registry.setString(key, "OutputFile", outputFile);
        h.registry.setString(key, "BypassSaveAs", bypass);
        h.registry.closeKey(key);
    }

    QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
};

TEST_F(PdfWriterDriverTest, AJobLandsExactlyAtOutputFileWithoutAnyDialog) {
    setValues(out + "/Report_1.pdf", "1");
    const QByteArray pdf = test::samplePdf("Quarterly report");
    h.pdfWriter.print({"Quarterly report", pdf});
    QFile written(out + "/Report_1.pdf");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), pdf);
    EXPECT_EQ(filesIn(out), QStringList{"Report_1.pdf"}); // no temporary file left
    EXPECT_TRUE(h.ui.boxes().empty());
    EXPECT_TRUE(h.ui.saveRequests().empty());
}

TEST_F(PdfWriterDriverTest, WithoutBypassItAsksStartingFromOutputFile) {
    setValues(out + "/a_1.pdf", "0");
    h.ui.answerNextSave(out + "/chosen.pdf");
    h.pdfWriter.print({"a", test::samplePdf("a")});
    ASSERT_EQ(h.ui.saveRequests().size(), 1u);
    EXPECT_EQ(h.ui.saveRequests()[0], out + "/a_1.pdf");
    EXPECT_EQ(filesIn(out), QStringList{"chosen.pdf"});

    h.pdfWriter.print({"a", test::samplePdf("a")}); // cancelled
    EXPECT_EQ(filesIn(out), QStringList{"chosen.pdf"});
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(PdfWriterDriverTest, ALongNameIsShortenedBeforeItsNumber) {
    const QString subject = QString(300, QChar(0x00E9)); // two bytes each in UTF-8
    setValues(out + "/" + subject + "_12.pdf", "1");
    h.pdfWriter.print({"long", test::samplePdf("long")});
    const QStringList files = filesIn(out);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith("_12.pdf"));
    EXPECT_LE(files[0].toUtf8().size(), 255);
    EXPECT_TRUE(files[0].startsWith(QString(100, QChar(0x00E9))));
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST(FitFileNameTest, KeepsShortNamesAndNeverSplitsACharacter) {
    EXPECT_EQ(platform::fitFileName("/a/b_1.pdf"), "/a/b_1.pdf");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes, two UTF-16 units
    QString name;
    for (int i = 0; i < 70; ++i)
        name += emoji;
    const QString fitted = platform::fitFileName("/x/" + name + "_3.pdf", 20);
    EXPECT_EQ(fitted, "/x/" + emoji + emoji + emoji + "_3.pdf");
    const QString noNumber = platform::fitFileName("/x/" + QString(300, 'a') + ".pdf", 255);
    EXPECT_EQ(noNumber.mid(3).size(), 255);
    EXPECT_TRUE(noNumber.endsWith("a.pdf"));
    // A broken name (lone surrogates, as a damaged store may hold) in the kept
    // tail still fits as the file system counts it.
    const QString lone(QChar(0xDADA));
    const QString broken = platform::fitFileName("/x/" + QString(300, 'a') + "_7." + lone, 255);
    EXPECT_LE(QFile::encodeName(broken.mid(3)).size(), 255);
    EXPECT_TRUE(broken.endsWith("_7." + lone));
}

TEST_F(PdfWriterDriverTest, AMissingFolderIsReportedWithThePathAndTheReason) {
    setValues(out + "/missing/x_1.pdf", "1");
    h.pdfWriter.print({"x", test::samplePdf("x")});
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    const auto& box = h.ui.boxes()[0].request;
    EXPECT_EQ(box.title, platform::kPdfWriterName);
    EXPECT_EQ(box.icon, platform::MessageIcon::Critical);
    EXPECT_TRUE(box.text.contains(out + "/missing/x_1.pdf"));
    EXPECT_TRUE(box.text.contains("does not exist"));
    EXPECT_FALSE(QFileInfo::exists(out + "/missing"));
}

TEST_F(PdfWriterDriverTest, AFolderThatCannotBeWrittenIsReported) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const QString locked = h.root.file("locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    setValues(locked + "/x_1.pdf", "1");
    h.pdfWriter.print({"x", test::samplePdf("x")});
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_TRUE(h.ui.boxes()[0].request.text.contains(locked + "/x_1.pdf"));
    EXPECT_TRUE(h.ui.boxes()[0].request.text.endsWith("Permission denied"));
    EXPECT_TRUE(filesIn(locked).isEmpty());
}

TEST_F(PdfWriterDriverTest, ALinkAtTheTargetIsReplacedWithANoticeAndWhatItPointsToIsLeftAlone) {
    const QString outside = h.root.file("outside");
    QDir().mkpath(outside);
    QFile victim(outside + "/victim.txt");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("the user's own file");
    victim.close();
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside + "/victim.txt"), QFile::encodeName(out + "/l_1.pdf")),
        0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/new.txt"), // pointing nowhere yet
                        QFile::encodeName(out + "/l_2.pdf")),
              0);

    for (const char* name : {"/l_1.pdf", "/l_2.pdf"}) {
        setValues(out + name, "1");
        h.pdfWriter.print({"l", test::samplePdf("l")});
        const QFileInfo written(out + name);
        EXPECT_FALSE(written.isSymLink()) << name;
        EXPECT_TRUE(written.isFile()) << name;
    }
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "the user's own file");
    EXPECT_EQ(filesIn(outside), QStringList{"victim.txt"});
    // The user is told, once per replaced link, where the link pointed.
    ASSERT_EQ(h.ui.boxes().size(), 2u);
    EXPECT_TRUE(h.ui.boxes()[0].request.text.contains(out + "/l_1.pdf"));
    EXPECT_TRUE(h.ui.boxes()[0].request.text.endsWith(outside + "/victim.txt"));
    EXPECT_TRUE(h.ui.boxes()[1].request.text.endsWith(outside + "/new.txt"));
    EXPECT_EQ(h.ui.boxes()[0].request.icon, platform::MessageIcon::Information);
}

TEST_F(PdfWriterDriverTest, NamesUpToTheFileSystemsLimitAreWrittenAndReplaced) {
    for (int bytes = 248; bytes <= 255; ++bytes)
        for (int round = 0; round < 2; ++round) {
            setValues(out + "/" + QString(bytes - 6, QChar('a' + bytes - 248)) + "_1.pdf", "1");
            h.pdfWriter.print({"x", test::samplePdf("x")});
        }
    EXPECT_EQ(filesIn(out).size(), 8);
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(PdfWriterDriverTest, TheBoxGivesTheSystemsReason) {
    // A full disk: the bytes go to /dev/full, which refuses them as a full disk does.
    PdfWriterDriver onFullDisk(h.registry, h.ui, [](int, const QByteArray& bytes) {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        const int error = full < 0 ? errno : platform::writeAllBytes(full, bytes);
        if (full >= 0)
            ::close(full);
        return error;
    });
    setValues(out + "/full_1.pdf", "1");
    onFullDisk.print({"full", test::samplePdf("full")});
    // A folder whose name is too long for the file system.
    setValues(out + "/" + QString(300, 'd') + "/long_2.pdf", "1");
    h.pdfWriter.print({"long", test::samplePdf("long")});

    ASSERT_EQ(h.ui.boxes().size(), 2u);
    EXPECT_TRUE(h.ui.boxes()[0].request.text.contains(out + "/full_1.pdf"));
    EXPECT_TRUE(h.ui.boxes()[0].request.text.endsWith("No space left on device"))
        << h.ui.boxes()[0].request.text.toStdString();
    EXPECT_TRUE(h.ui.boxes()[1].request.text.endsWith("File name too long"))
        << h.ui.boxes()[1].request.text.toStdString();
    EXPECT_TRUE(filesIn(out).isEmpty()); // neither a half file nor a temporary one
}

TEST_F(PdfWriterDriverTest, AnExistingFileIsReplacedWhole) {
    setValues(out + "/r_1.pdf", "1");
    QFile old(out + "/r_1.pdf");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    const QByteArray pdf = test::samplePdf("new");
    h.pdfWriter.print({"new", pdf});
    QFile written(out + "/r_1.pdf");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), pdf);
}

} // namespace
