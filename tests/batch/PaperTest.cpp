// --paper: the printout and the pages the run lays out for attachments on the
// paper asked for, the stamps inside each page, an attached PDF's pages on the
// size they came with, and a folder's paper kept by its run.
#include "support/TempFolder.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

using namespace pendrel;

namespace {

int runExport(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), arguments);
    process.waitForFinished(300000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString toolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each page's size in whole points ("612x792"), as pdfinfo reads it.
QStringList pageSizes(const QString& pdf) {
    const QString info = toolOutput("pdfinfo", {"-f", "1", "-l", "1000", pdf});
    static const QRegularExpression line(
        QStringLiteral(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"),
        QRegularExpression::MultilineOption);
    QStringList sizes;
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes << QStringLiteral("%1x%2")
                     .arg(qRound(m.captured(1).toDouble()))
                     .arg(qRound(m.captured(2).toDouble()));
    }
    return sizes;
}

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};
struct PageWords {
    double width = 0, height = 0;
    QList<Word> words;
};

// The words of each page with their boxes (from the top left), as pdftotext
// places them.
QList<PageWords> wordsOf(const QString& pdf) {
    const QString html = toolOutput("pdftotext", {"-bbox", "-enc", "UTF-8", pdf, "-"});
    static const QRegularExpression tag(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">|)re"
                       R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" )re"
                       R"re(xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re"));
    QList<PageWords> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.append({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.isEmpty()) {
            pages.last().words.append({m.captured(7), m.captured(3).toDouble(),
                                       m.captured(4).toDouble(), m.captured(5).toDouble(),
                                       m.captured(6).toDouble()});
        }
    }
    return pages;
}

// One page of A4, written here, its crop box reaching below the paper: a reader
// shows only the part on the paper.
QByteArray a4Pdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.setFont(QFont("Liberation Sans", 24));
        painter.drawText(QPointF(500, 1000), "Attached sheet");
    }
    QPDF pdf;
    pdf.processMemoryFile("sheet", buffer.data().constData(), size_t(buffer.data().size()));
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        page.getObjectHandle().replaceKey("/CropBox",
                                          QPDFObjectHandle::parse("[0 -100 595.28 841.89]"));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(written->getBuffer()),
                      qsizetype(written->getSize()));
}

QByteArray png() {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 20));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QByteArray filePart(const QByteArray& type, const QByteArray& name, const QByteArray& data) {
    return "--outer\nContent-Type: " + type + "; name=\"" + name +
           "\"\nContent-Disposition: attachment; filename=\"" + name +
           "\"\nContent-Transfer-Encoding: base64\n\n" + data.toBase64() + "\n";
}

} // namespace

// The message and the picture's page take the paper, the attached A4 PDF keeps
// its own; on every page, the attached one too, the header block and both stamps
// stand inside the edge a printer leaves unprinted (about 4 mm).
TEST(BatchPaper, EachPaperSizesThePrintoutAndKeepsTheStampsOnThePage) {
    const test::TempFolder t;
    const QString source = t.write(
        "letter.eml", "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Quarterly "
                      "figures\nDate: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                      "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
                      "Content-Type: text/plain\n\nThe covering letter.\n" +
                          filePart("application/pdf", "sheet.pdf", a4Pdf()) +
                          filePart("image/png", "chart.png", png()) + "--outer--\n");
    const QString a4 = "595x842";
    const struct {
        QString paper;
        QString size;
    } papers[] = {{{}, a4}, {"letter", "612x792"}, {"legal", "612x1008"}};
    constexpr double kUnprinted = 12;
    for (const auto& [paper, size] : papers) {
        SCOPED_TRACE(paper.isEmpty() ? "no --paper" : paper.toStdString());
        const QString out = t.file("out-" + (paper.isEmpty() ? "default" : paper));
        QStringList arguments = {source,    "--output", out,        "--attachments",
                                 "append",  "--bates",  "PROD:7:4", "--page-numbers",
                                 "--quiet", "--jobs",   "1"};
        if (!paper.isEmpty())
            arguments << "--paper" << paper;
        ASSERT_EQ(runExport(arguments), 0);
        const QString pdf = out + "/Quarterly figures_1.pdf";
        EXPECT_EQ(pageSizes(pdf), QStringList({size, a4, size}));

        const QList<PageWords> pages = wordsOf(pdf);
        ASSERT_EQ(pages.size(), 3);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const PageWords& page = pages[p];
            QStringList text;
            for (const Word& w : page.words) {
                text << w.text;
                EXPECT_TRUE(w.xMin >= kUnprinted && w.yMin >= kUnprinted &&
                            w.xMax <= page.width - kUnprinted && w.yMax <= page.height - kUnprinted)
                    << "page " << p + 1 << ": \"" << w.text.toStdString() << "\" at " << w.xMin
                    << "," << w.yMin << "-" << w.xMax << "," << w.yMax << " on " << page.width
                    << " x " << page.height;
            }
            const QString joined = text.join(' ');
            EXPECT_TRUE(joined.contains(QStringLiteral("Page %1 of 3").arg(p + 1)))
                << joined.toStdString();
            EXPECT_TRUE(joined.contains(QStringLiteral("PROD%1").arg(7 + p, 4, 10, QChar('0'))))
                << joined.toStdString();
        }
        QStringList first;
        for (const Word& w : pages[0].words)
            first << w.text;
        EXPECT_TRUE(first.contains("Quarterly") && first.contains("covering"))
            << first.join(' ').toStdString();
    }

    // A folder keeps its run's paper: a resume on other paper is refused.
    EXPECT_EQ(runExport({source, "--output", t.file("out-letter"), "--attachments", "append",
                         "--bates", "PROD:7:4", "--page-numbers", "--quiet", "--resume"}),
              2);
    EXPECT_EQ(
        runExport({source, "--output", t.file("out-letter"), "--attachments", "append", "--bates",
                   "PROD:7:4", "--page-numbers", "--quiet", "--resume", "--paper", "legal"}),
        2);
    EXPECT_EQ(
        runExport({source, "--output", t.file("out-letter"), "--attachments", "append", "--bates",
                   "PROD:7:4", "--page-numbers", "--quiet", "--resume", "--paper", "Letter"}),
        0);
}
