/*
 * Reads back what a print job wrote by running poppler's pdftotext and pdfimages as child
 * processes and parsing their standard output, and builds one-colour PNG pictures for test
 * messages. The fixture skips its test when either tool is missing, creates the output folder and
 * makes the PDF writer the default printer. nextPdf must be called before each print: it writes
 * the file's path into the driver's key for the user, and the job reads it from there.
 */
#include "PdfProbe.h"

#include "platform/PdfWriterDriver.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace pendrel::test {

namespace {
// Waits up to 30 seconds and returns an empty string if the process has not finished by then or
// could not start. Only standard output is kept; standard error is dropped.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

bool havePopplerTools() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfimages").isEmpty();
}

QString pdfText(const QString& path) {
    return run("pdftotext", {"-enc", "UTF-8", path, "-"});
}

QStringList pdfImages(const QString& path) {
    // Two heading lines, then one line per image: page, number, type, width, height...
    QStringList sizes;
    const QStringList lines = run("pdfimages", {"-list", path}).split('\n', Qt::SkipEmptyParts);
    // For example, the line "1 0 image 80 60 rgb 3 8 ..." gives fields "1", "0", "image", "80",
    // "60", so "80x60" is added. Rows of any other type, such as soft masks, are skipped, so only
    // shown pictures are counted.
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields[2] == "image")
            sizes << fields[3] + "x" + fields[4];
    }
    return sizes;
}

QByteArray pngBytes(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void PdfWriterTest::SetUp() {
    // Skipping inside SetUp also skips the test body, so no test of this fixture fails just
    // because poppler is not installed.
    if (!havePopplerTools())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfimages) are not installed";
    QDir().mkpath(out);
    h.printers.setDefaultPrinter(platform::kPdfWriterName);
}

QString PdfWriterTest::nextPdf(const QString& name) {
    const QString path = out + "/" + name;
    platform::HKEY key = 0;
    // The path is written fresh for every job, so each print lands in the file its test names
    // rather than in the previous job's file.
    h.registry.createKey(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, &key);
    h.registry.setString(key, "OutputFile", path);
    h.registry.setString(key, "BypassSaveAs", "1");
    h.registry.closeKey(key);
    return path;
}

} // namespace pendrel::test
