// Completeness of a PDF standing under its name, and writing one whole.
#include "batch/PdfFiles.h"

#include "support/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <gtest/gtest.h>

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
    // The end marker alone does not make a PDF whole: the middle was overwritten.
    QByteArray holed = pdf;
    for (qsizetype i = pdf.size() / 3; i < pdf.size() * 2 / 3; ++i)
        holed[i] = '\0';
    EXPECT_FALSE(isCompletePdf(t.write("holed.pdf", holed)));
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
