// The real pendrel-export appending a hostile PDF: whatever it would run, open,
// fetch or carry along is gone from the message's PDF, read back here through
// qpdf's JSON and uncompressed text, while its page's text and its button's
// face stay.
#include "support/TempFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(300000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// A PDF written object by object (the first is the catalog), its
// cross-reference table counted here.
QByteArray pdfOf(const QList<QByteArray>& objects) {
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    return out + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
}

QByteArray stream(const QByteArray& dictionary, const QByteArray& data) {
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

// One page of text with every kind of active content a PDF can hold: an open
// action and document actions in JavaScript, document scripts, an embedded
// file, a form with XFA and a button that submits, imports and resets, a page
// action that launches, links to an address and to programs and documents, a
// link within the page, a file attachment, a screen that plays, and a picture
// whose data is a local file.
QByteArray hostilePdf() {
    const QByteArray localhost = "(http://127.0.0.1:9/x)";
    return pdfOf({
        // 1
        "<< /Type /Catalog /Pages 2 0 R /OpenAction 9 0 R"
        " /AA << /WC << /S /JavaScript /JS (app.alert\\(2\\)) >> >>"
        " /Names << /JavaScript << /Names [(init) 10 0 R] >>"
        " /EmbeddedFiles << /Names [(secret.txt) 11 0 R] >> >>"
        " /AcroForm << /Fields [6 0 R] /XFA 12 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
        " /Resources << /Font << /F1 4 0 R >> /XObject << /Im1 16 0 R >> >> /Contents 5 0 R"
        " /Annots [6 0 R 7 0 R 8 0 R 13 0 R 17 0 R]"
        " /AA << /O << /S /Launch /F (calc.exe) >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        // 5
        stream("", "BT /F1 24 Tf 72 700 Td (Hostile page text) Tj ET q 10 0 0 10 72 72 cm "
                   "/Im1 Do Q"),
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (send) /F 4"
        " /Rect [72 600 272 640] /P 3 0 R /AP << /N 15 0 R >>"
        " /A << /S /SubmitForm /F << /FS /URL /F " +
            localhost +
            " >> /Next [<< /S /ImportData /F (data.fdf) >> << /S /ResetForm >>] >>"
            " /AA << /E << /S /JavaScript /JS 14 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 500 272 520] /A << /S /URI /URI " + localhost +
            " /Next [<< /S /Launch /F (calc.exe) >> << /S /GoToR /F (other.pdf) /D [0 /Fit] >>"
            " << /S /GoToE /T << /R /C /N (x) >> >> << /S /Named /N /Print >>"
            " << /S /Hide /T (send) >>] >> >>",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [72 400 92 420]"
        " /FS << /Type /Filespec /F (a.txt) /EF << /F 11 0 R >> >> >>",
        "<< /S /JavaScript /JS (app.launchURL\\(\"http://127.0.0.1:9/\", true\\)) >>",
        // 10
        "<< /S /JavaScript /JS (this.exportDataObject\\({cName: \"secret.txt\"}\\)) >>",
        stream("/Type /EmbeddedFile", "secret bytes"),
        stream("", "<xdp:xdp/>"),
        "<< /Type /Annot /Subtype /Link /Rect [72 300 272 320] /Dest [3 0 R /Fit] >>",
        stream("", "app.launchURL('http://127.0.0.1:9/')"),
        // 15
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40]"
               " /Resources << /Font << /F1 4 0 R >> >>",
               "BT /F1 12 Tf 10 15 Td (Press here) Tj ET"),
        stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
               " /BitsPerComponent 8 /F (file:///etc/passwd)",
               "\x80"),
        "<< /Type /Annot /Subtype /Screen /Rect [300 300 400 400]"
        " /A << /S /Rendition /OP 0 /JS (app.alert\\(3\\)) >> >>",
    });
}

// A page with nothing active, as many writers make it: a form without fields,
// a bookmark to its page and the page it opens at.
QByteArray plainPdf() {
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> /Outlines 6 0 R"
        " /OpenAction [3 0 R /XYZ null null 0] >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
        " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("", "BT /F1 24 Tf 72 700 Td (Plain page text) Tj ET"),
        "<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
        "<< /Title (Start) /Parent 6 0 R /A << /S /GoTo /D [3 0 R /Fit] >> >>",
    });
}

// A page whose one active thing is that it prints itself on opening.
QByteArray printingPdf() {
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /Named /N /Print >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    });
}

QByteArray filePart(const QByteArray& name, const QByteArray& data) {
    return "--outer\nContent-Type: application/pdf; name=\"" + name +
           "\"\nContent-Disposition: attachment; filename=\"" + name +
           "\"\nContent-Transfer-Encoding: base64\n\n" + data.toBase64() + "\n";
}

// Every dictionary key and every name or string of qpdf's JSON view.
void collect(const QJsonValue& value, QSet<QString>& keys, QSet<QString>& words) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.insert(it.key());
            collect(it.value(), keys, words);
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collect(item, keys, words);
    } else if (value.isString()) {
        words.insert(value.toString());
    }
}

} // namespace

TEST(ActiveContent, AnAppendedPdfKeepsItsPagesAndLosesAllThatRunsOrLeaves) {
    const test::TempFolder t;
    const QString source = t.write(
        "m.eml", "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Hostile\n"
                 "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                 "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
                 "Content-Type: text/plain\n\nThe covering letter.\n" +
                     filePart("hostile.pdf", hostilePdf()) + filePart("plain.pdf", plainPdf()) +
                     filePart("prints.pdf", printingPdf()) + "--outer--\n");
    int status = -1;
    run(PENDREL_EXPORT_PROGRAM,
        {source, "-o", t.file("out"), "--attachments", "append", "--quiet", "--report",
         t.file("r.jsonl")},
        &status);
    ASSERT_EQ(status, 0);
    QFile reportFile(t.file("r.jsonl"));
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QJsonObject line = QJsonDocument::fromJson(reportFile.readAll()).object();
    EXPECT_EQ(line["pages"].toInt(), 4);
    const QString reason = line["reason"].toString();
    EXPECT_TRUE(reason.contains("hostile.pdf: active content removed")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("prints.pdf: active content removed")) << reason.toStdString();
    EXPECT_FALSE(reason.contains("plain.pdf"))
        << "nothing active in an empty form, a bookmark or an opening page";
    const QString pdf = line["pdf"].toString();

    // The page's text, and the button's face drawn into the page.
    const QString text = QString::fromUtf8(run("pdftotext", {"-f", "2", "-l", "2", pdf, "-"}));
    EXPECT_TRUE(text.contains("Hostile page text")) << text.toStdString();
    EXPECT_TRUE(text.contains("Press here")) << text.toStdString();

    QSet<QString> keys;
    QSet<QString> words;
    collect(QJsonDocument::fromJson(run("qpdf", {"--json=2", "--json-key=qpdf", pdf})).object(),
            keys, words);
    ASSERT_TRUE(keys.contains("/Contents")) << "qpdf's JSON was read";
    for (const char* key :
         {"/AA", "/OpenAction", "/JS", "/JavaScript", "/EmbeddedFiles", "/EF", "/AcroForm", "/XFA"})
        EXPECT_FALSE(keys.contains(key)) << key;
    for (const char* name : {"/JavaScript", "/Launch", "/URI", "/SubmitForm", "/ImportData",
                             "/ResetForm", "/GoToR", "/GoToE", "/Hide", "/Named", "/Rendition",
                             "/Widget", "/Link", "/FileAttachment", "/Screen"})
        EXPECT_FALSE(words.contains(name)) << name;
    // Nor any trace of what the actions named or the embedded file held.
    const QByteArray flat =
        run("qpdf", {"--qdf", "--object-streams=disable", "--decode-level=all", pdf, "-"});
    ASSERT_TRUE(flat.contains("Hostile page text"));
    for (const char* marker : {"127.0.0.1", "calc.exe", "launchURL", "exportDataObject",
                               "secret bytes", "xdp:xdp", "/etc/passwd", "other.pdf"})
        EXPECT_FALSE(flat.contains(marker)) << marker;
}
