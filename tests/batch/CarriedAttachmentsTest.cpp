// Nothing left out without a reason, through the real pendrel-export: an
// attached message is embedded or saved as its .eml; with append, a file no
// page shows has a page of its own in its place and a reason in the report;
// remote pictures are counted in the reason; a store's rebuilt original names
// what the store holds.
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(300000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

int exportRun(const QStringList& arguments) {
    int code = -1;
    run(QStringLiteral(PENDREL_EXPORT_PROGRAM), arguments, &code);
    return code;
}

QString reasonOf(const QString& jsonl) {
    QFile file(jsonl);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll().trimmed().split('\n').value(0))
        .object()[QStringLiteral("reason")]
        .toString();
}

QByteArray part(const QByteArray& type, const QByteArray& name, const QByteArray& data) {
    return "--outer\nContent-Type: " + type + "\nContent-Disposition: attachment; filename=\"" +
           name + "\"\nContent-Transfer-Encoding: base64\n\n" + data.toBase64() + "\n";
}

// A letter with the given parts after its body (HTML when html is given).
QByteArray letter(const QList<QByteArray>& parts, const QByteArray& html = {}) {
    QByteArray text = "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Letter\n"
                      "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                      "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n";
    text += html.isEmpty() ? "Content-Type: text/plain\n\nThe covering letter.\n"
                           : "Content-Type: text/html\n\n" + html + "\n";
    for (const QByteArray& p : parts)
        text += p;
    return text + "--outer--\n";
}

const QByteArray kForwarded = "--outer\nContent-Type: message/rfc822\n\n"
                              "From: Cy <cy@example.org>\nSubject: Forwarded note\n\n"
                              "The forwarded text.\n";

QStringList embeddedNames(const QString& pdf) {
    QStringList names;
    for (const QString& line : run("qpdf", {"--list-attachments", pdf}).split('\n'))
        if (line.contains(" -> "))
            names << line.section(" -> ", 0, 0).trimmed();
    names.sort();
    return names;
}

} // namespace

TEST(CarriedAttachments, EmbedAndSaveCarryTheAttachedMessageAsItsEml) {
    test::TempFolder t;
    const QString source = t.write(
        "in/letter.eml", letter({part("text/csv", "figures.csv", "a,b\n1,2\n"), kForwarded}));
    ASSERT_EQ(exportRun({source, "--output", t.file("embed"), "--attachments", "embed", "--quiet"}),
              0);
    const QStringList pdfs = QDir(t.file("embed")).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = t.file("embed/") + pdfs[0];
    EXPECT_EQ(embeddedNames(pdf), QStringList({"Forwarded note.eml", "figures.csv"}));
    EXPECT_TRUE(
        run("qpdf", {"--show-attachment=Forwarded note.eml", pdf}).contains("The forwarded text."));

    ASSERT_EQ(exportRun({source, "--output", t.file("save"), "--attachments", "save", "--quiet"}),
              0);
    const QStringList files = QDir(t.file("save")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
    const QStringList eml = files.filter(QRegularExpression("Forwarded note\\.eml$"));
    ASSERT_EQ(eml.size(), 1);
    QFile saved(t.file("save/") + eml[0]);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("Subject: Forwarded note"));
    EXPECT_TRUE(bytes.contains("The forwarded text."));
}

// A zip and an SVG show nothing: each has a page in its place, named in the
// outline and the report; pictures the HTML would fetch are counted.
TEST(CarriedAttachments, AppendPutsAPageAndAReasonForWhatItDoesNotShow) {
    test::TempFolder t;
    const QByteArray zip = QByteArray("PK\x03\x04", 4) + QByteArray(3000, 'z');
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>x()</script></svg>";
    const QByteArray html = "<p>See <img src=\"http://tracker.example/a.png\">"
                            "<img src=\"https://cdn.example/b.png\"></p>"
                            "<table background=\"http://cdn.example/c.png\"><tr><td "
                            "style=\"background: url('https://cdn.example/d.png')\">x</td></tr>"
                            "</table><img src=\"cid:here\">"
                            "<style>p { background: url(http://cdn.example/e.png) }</style>"
                            "<img srcset=\"//cdn.example/f.png 2x, here.png 1x\">";
    const QString source =
        t.write("in/letter.eml", letter({part("application/zip", "archive.zip", zip),
                                         part("image/svg+xml", "drawing.svg", svg)},
                                        html));
    ASSERT_EQ(exportRun({source, "--output", t.file("out"), "--attachments", "append", "--report",
                         t.file("r.jsonl"), "--quiet"}),
              0);
    const QStringList pdfs = QDir(t.file("out")).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = t.file("out/") + pdfs[0];
    const QString text = run("pdftotext", {"-enc", "UTF-8", pdf, "-"}).simplified();
    EXPECT_TRUE(text.contains("Attachment 1: archive.zip, 2.9 kB, not shown: a zip archive; "
                              "embedded"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Attachment 2: drawing.svg")) << text.toStdString();
    EXPECT_EQ(embeddedNames(pdf), QStringList({"archive.zip", "drawing.svg"}));
    const QString outline = run("qpdf", {"--json", "--json-key=outlines", pdf});
    EXPECT_TRUE(outline.contains("archive.zip") && outline.contains("drawing.svg"))
        << outline.toStdString();
    const QString reason = reasonOf(t.file("r.jsonl"));
    EXPECT_TRUE(reason.contains("archive.zip not shown: a zip archive; embedded"))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains("drawing.svg not shown: an SVG drawing")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("remote pictures not shown: 6")) << reason.toStdString();
}
