// Completeness of a PDF standing under its name, and writing one whole.
#include "batch/output/PdfFiles.h"

#include "support/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace pendrel;
using namespace pendrel::batch;

namespace {

QByteArray smallPdf() {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Hello"));
    }
    return bytes;
}

} // namespace

TEST(BatchPdfFiles, OnlyAWholePdfCountsAsDone) {
    test::TempFolder t;
    const QByteArray pdf = smallPdf();
    EXPECT_TRUE(isCompletePdf(t.write("whole.pdf", pdf)));
    EXPECT_FALSE(isCompletePdf(t.write("cut.pdf", pdf.left(pdf.size() / 2))));
    EXPECT_FALSE(isCompletePdf(t.write("cut-late.pdf", pdf.left(pdf.size() - 10))));
    EXPECT_FALSE(isCompletePdf(t.write("empty.pdf")));
    EXPECT_FALSE(isCompletePdf(t.file("missing.pdf")));
    // The end marker alone does not make a PDF whole: the middle was overwritten,
    // from an object's start on (zeros inside a stream that has no filter would
    // still be data the file may hold).
    QByteArray holed = pdf;
    const qsizetype hole = pdf.indexOf(" obj", pdf.size() / 3);
    ASSERT_GT(hole, 0);
    const qsizetype holeEnd = std::min(std::max(hole + 64, pdf.size() * 2 / 3), pdf.size() - 64);
    for (qsizetype i = hole - 4; i < holeEnd; ++i)
        holed[i] = '\0';
    EXPECT_FALSE(isCompletePdf(t.write("holed.pdf", holed)));
    // A cross-reference table the file does not hold where it says: the reader
    // would have to rebuild it, so the file is not the one that was written.
    QByteArray moved = pdf;
    ASSERT_GT(moved.lastIndexOf("startxref\n"), 0);
    const qsizetype at = moved.lastIndexOf("startxref\n") + 10;
    const qsizetype end = moved.indexOf('\n', at);
    const QByteArray offset = QByteArray::number(moved.mid(at, end - at).toLongLong() + 7);
    moved.replace(at, end - at, offset);
    EXPECT_FALSE(isCompletePdf(t.write("moved-xref.pdf", moved)));
    // Nor is a link to a whole PDF elsewhere.
    ASSERT_TRUE(QFile::link(t.file("whole.pdf"), t.file("link.pdf")));
    EXPECT_FALSE(isCompletePdf(t.file("link.pdf")));
}

TEST(BatchPdfFiles, WritingReplacesWholeAndLeavesNoTemporary) {
    test::TempFolder t;
    const QString path = t.file(QString(249, 'n') + "_1.pdf"); // at the length limit
    EXPECT_EQ(writeWholeFile(path, "first"), "");
    EXPECT_EQ(writeWholeFile(path, "second"), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    EXPECT_NE(writeWholeFile(t.file("no-such-folder/x.pdf"), "x"), "");
}

// A message's files written together: each whole under its name; when one
// cannot take its name, none of them is left, nor a temporary.
TEST(BatchPdfFiles, FilesWrittenTogetherAreAllThereOrNone) {
    test::TempFolder t;
    QString reason;
    const OpenFolder folder = openFolderBelow(t.path(), {}, &reason);
    ASSERT_TRUE(folder.isOpen()) << reason.toStdString();
    qsizetype failed = -1;
    EXPECT_EQ(writeWholeFiles(folder, {"a.txt", "b.txt", "empty"}, {"one", "two", ""}, &failed),
              "");
    EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.txt", "b.txt", "empty"}));
    QFile b(t.file("b.txt"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "two");

    // Enough files to be flushed together.
    test::TempFolder u;
    const OpenFolder other = openFolderBelow(u.path(), {}, &reason);
    QList<QString> names = {"c.txt", QString(300, 'n')};
    for (int n = 0; n < 10; ++n)
        names << QString::number(n);
    EXPECT_NE(writeWholeFiles(other, names, QList<QByteArray>(names.size(), "x"), &failed), "");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(QDir(u.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// A write that fails half-way (here the file size limit, as a full disk would)
// leaves neither the file nor its hidden temporary.
TEST(BatchPdfFiles, AFailedWriteLeavesNothingBehind) {
    test::TempFolder t;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 0; // the first byte does not fit
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString reason = writeWholeFile(t.file("big.pdf"), QByteArray(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(reason, "");
    EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// Below the output folder nothing is followed: a folder link planted there is
// refused, and what it points to stays untouched.
TEST(BatchPdfFiles, AFolderLinkBelowTheOutputFolderIsNotFollowed) {
    test::TempFolder t;
    QDir().mkpath(t.file("out/Inbox"));
    QDir().mkpath(t.file("elsewhere"));
    ASSERT_TRUE(QFile::link(t.file("elsewhere"), t.file("out/Inbox/Sent")));
    QString reason;
    EXPECT_FALSE(openFolderBelow(t.file("out"), "Inbox/Sent", &reason).isOpen());
    EXPECT_TRUE(reason.contains("link")) << reason.toStdString();
    EXPECT_FALSE(openFolderBelow(t.file("out"), "Inbox/Sent/New", &reason).isOpen());
    EXPECT_FALSE(openFolderBelow(t.file("out"), "Inbox/../../elsewhere", &reason).isOpen());
    EXPECT_TRUE(QDir(t.file("elsewhere")).isEmpty());
    // Missing folders are made, one below the other.
    const OpenFolder made = openFolderBelow(t.file("out"), "Inbox/Projects/2024", &reason);
    ASSERT_TRUE(made.isOpen()) << reason.toStdString();
    EXPECT_EQ(writeWholeFile(made, "a.pdf", "x"), "");
    EXPECT_TRUE(QFile::exists(t.file("out/Inbox/Projects/2024/a.pdf")));
}

TEST(BatchPdfFiles, TemporariesOfDeadRunsAreCleanedUp) {
    test::TempFolder t;
    // Process 1 is init: always alive, so its file stays; an unused number is dead.
    t.write(".pendrel-1-3.part", "live");
    t.write(".pendrel-999999999-3.part", "dead");
    t.write("keep.pdf", "mine");
    removeAbandonedTemporaries(t.path());
    EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({".pendrel-1-3.part", "keep.pdf"}));
}

TEST(BatchPdfFiles, EmbeddedFilesComeBackByteForByte) {
    test::TempFolder t;
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char(i * 7 % 256));
    QList<mail::AttachmentContent> attachments(3);
    attachments[0].fileName = "data.bin";
    attachments[0].data = binary;
    attachments[1].fileName = "data.bin"; // the same name twice
    attachments[1].data = "second";
    attachments[1].mimeType = "text/plain";
    attachments[2].embeddedItem = true; // an attached message has no file content
    attachments[2].embeddedSubject = "Forwarded";
    const QString path = t.write("with.pdf", embedAttachments(smallPdf(), attachments));
    EXPECT_TRUE(isCompletePdf(path));

    QProcess list;
    list.start("qpdf", {"--list-attachments", path});
    ASSERT_TRUE(list.waitForFinished(30000));
    const QString listed = QString::fromUtf8(list.readAllStandardOutput());
    EXPECT_TRUE(listed.contains("data.bin -> ")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("data.bin (2) -> ")) << listed.toStdString();
    EXPECT_FALSE(listed.contains("Forwarded"));
    const auto show = [&](const QString& key) {
        QProcess p;
        p.start("qpdf", {"--show-attachment=" + key, path});
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    };
    EXPECT_EQ(show("data.bin"), binary);
    EXPECT_EQ(show("data.bin (2)"), "second");
}
