// The real pendrel-export with --attachments append: each attachment's pages
// after the message's in their order, an outline naming each, the same bytes
// whatever the jobs, and whatever cannot be appended embedded and named.
#include "batch/finish/AppendedAttachments.h"
#include "support/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

using namespace pendrel;

namespace {

const QString kFixtures = QStringLiteral(PENDREL_FIXTURES_DIR);

int runExport(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), arguments);
    process.waitForFinished(300000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString pageText(const QString& pdf, int page) {
    QProcess process;
    const QString n = QString::number(page);
    process.start("pdftotext", {"-enc", "UTF-8", "-f", n, "-l", n, pdf, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The pictures drawn on a page, as pdfimages lists them.
int picturesOn(const QString& pdf, int page) {
    QProcess process;
    const QString n = QString::number(page);
    process.start("pdfimages", {"-list", "-f", n, "-l", n, pdf});
    process.waitForFinished(60000);
    // Two heading lines, then one line a picture.
    return int(process.readAllStandardOutput().trimmed().split('\n').size()) - 2;
}

QJsonObject onlyReportLine(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), 1);
    return QJsonDocument::fromJson(lines.value(0)).object();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PDF of two pages, each saying which it is.
QByteArray twoPagePdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setFont(QFont("Liberation Sans", 24));
        painter.drawText(QPointF(500, 1000), "Alpha sheet");
        writer.newPage();
        painter.drawText(QPointF(500, 1000), "Beta sheet");
    }
    return buffer.data();
}

QByteArray picture(const char* format) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

QByteArray filePart(const QByteArray& type, const QByteArray& name, const QByteArray& data) {
    QByteArray encoded;
    const QByteArray base64 = data.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 76)
        encoded += base64.mid(i, 76) + '\n';
    return "--outer\nContent-Type: " + type + "; name=\"" + name +
           "\"\nContent-Disposition: attachment; filename=\"" + name +
           "\"\nContent-Transfer-Encoding: base64\n\n" + encoded;
}

QByteArray message(const QByteArray& subject, const QList<QByteArray>& parts) {
    QByteArray text = "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: " + subject +
                      "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                      "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
                      "Content-Type: text/plain\n\nThe covering letter.\n";
    for (const QByteArray& part : parts)
        text += part;
    return text + "--outer--\n";
}

// A message with one attached to it, and so on down to `deepest`.
QByteArray nested(int level, int deepest) {
    const QByteArray n = QByteArray::number(level);
    QByteArray text = "From: x@example.org\nSubject: Level " + n +
                      "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b" + n +
                      "\n\n--b" + n + "\nContent-Type: text/plain\n\nBody of level " + n + ".\n";
    if (level < deepest)
        text += "--b" + n + "\nContent-Type: message/rfc822\n\n" + nested(level + 1, deepest);
    return text + "--b" + n + "--\n";
}

// The outline as "title@page", nested entries in brackets.
QString outlineOf(QPDF& pdf) {
    std::map<QPDFObjGen, int> pageNumbers;
    int n = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        pageNumbers[page.getObjectHandle().getObjGen()] = ++n;
    std::function<QString(std::vector<QPDFOutlineObjectHelper>)> list =
        [&](std::vector<QPDFOutlineObjectHelper> entries) {
            QStringList shown;
            for (QPDFOutlineObjectHelper& entry : entries) {
                QString text = QString::fromStdString(entry.getTitle()) + u'@' +
                               QString::number(pageNumbers[entry.getDestPage().getObjGen()]);
                if (const auto kids = entry.getKids(); !kids.empty())
                    text += u'[' + list(kids) + u']';
                shown << text;
            }
            return shown.join(QStringLiteral(", "));
        };
    QPDFOutlineDocumentHelper outline(pdf);
    return list(outline.getTopLevelOutlines());
}

} // namespace

// A PDF, two pictures, a text in its declared character set, an attached message
// with its own attachment, and a Word document follow the letter in that order,
// each named in the outline at its first page; the pages are numbered as one
// document and the bytes are the same whatever the number of jobs.
TEST(AppendAttachments, EachAttachmentFollowsTheLetterInOrderAndNamedInTheOutline) {
    ASSERT_FALSE(QStandardPaths::findExecutable("soffice").isEmpty())
        << "tools/dev installs LibreOffice (libreoffice-writer-nogui)";
    const test::TempFolder t;
    const QByteArray inner =
        "From: Cy <cy@example.org>\nSubject: Inner note\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=inner\n\n--inner\nContent-Type: text/plain\n\n"
        "Zebras cross the inner body.\n--inner\nContent-Type: text/plain; name=walrus.txt\n"
        "Content-Disposition: attachment; filename=walrus.txt\n\nWalruses rest on the "
        "nested attachment.\n--inner--\n";
    const QString source = t.write(
        "letter.eml",
        message(
            "=?UTF-8?B?" + QString::fromUtf8("Lettre d’été").toUtf8().toBase64() + "?=",
            {filePart("application/pdf", "sheets.pdf", twoPagePdf()),
             filePart("application/octet-stream", "harbour.jpg", picture("JPG")),
             filePart("image/tiff", "scan.tif", picture("TIFF")),
             filePart("text/plain; charset=iso-8859-1", "notes.txt",
                      QString::fromUtf8("Grüße aus dem Text.").toLatin1()),
             "--outer\nContent-Type: message/rfc822\nContent-Disposition: attachment\n\n" + inner,
             filePart("application/vnd.openxmlformats-officedocument.wordprocessingml."
                      "document",
                      "lighthouse.docx", readFile(kFixtures + "/office/lighthouse.docx"))}));

    ASSERT_EQ(
        runExport({source, "--output", t.file("one"), "--attachments", "append", "--page-numbers",
                   "--jobs", "1", "--quiet", "--report", t.file("one.jsonl")}),
        0);
    const QJsonObject line = onlyReportLine(t.file("one.jsonl"));
    EXPECT_EQ(line["status"].toString(), "exported");
    EXPECT_EQ(line["pages"].toInt(), 9);
    const QString pdf = line["pdf"].toString();
    const QStringList expected = {"The covering letter.",
                                  "Alpha sheet",
                                  "Beta sheet",
                                  "",
                                  "",
                                  "Grüße aus dem Text.",
                                  "Zebras cross the inner body.",
                                  "Walruses rest",
                                  "seven brass lanterns"};
    for (int page = 1; page <= 9; ++page) {
        const QString text = pageText(pdf, page);
        EXPECT_TRUE(text.contains(expected[page - 1])) << page << ": " << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Page %1 of 9").arg(page))) << page;
    }
    // Each picture's page holds the picture (a TIFF too, which the engine does
    // not show itself) and nothing else to read.
    for (const int page : {4, 5}) {
        EXPECT_EQ(pageText(pdf, page), QStringLiteral("Page %1 of 9").arg(page));
        EXPECT_EQ(picturesOn(pdf, page), 1) << page;
    }

    QPDF read;
    read.processFile(pdf.toLocal8Bit().constData());
    EXPECT_EQ(outlineOf(read),
              QString::fromUtf8("Lettre d’été@1[sheets.pdf@2, harbour.jpg@4, scan.tif@5, "
                                "notes.txt@6, Inner note@7[walrus.txt@8], lighthouse.docx@9]"));

    ASSERT_EQ(runExport({source, "--output", t.file("two"), "--attachments", "append",
                         "--page-numbers", "--jobs", "2", "--quiet"}),
              0);
    EXPECT_EQ(readFile(t.file("two/") + QFileInfo(pdf).fileName()), readFile(pdf));
}

// Without LibreOffice an office document, a PDF that is encrypted or damaged,
// and a message attached deeper than three levels go into the PDF whole and the
// report says why; the message exports.
TEST(AppendAttachments, WhatCannotBeAppendedIsEmbeddedWholeAndNamed) {
    const test::TempFolder t;
    const QString plain = t.write("plain.pdf", twoPagePdf());
    QProcess encrypt;
    encrypt.start("qpdf", {"--encrypt", "user", "owner", "256", "--", plain, t.file("locked.pdf")});
    ASSERT_TRUE(encrypt.waitForFinished(60000));
    ASSERT_EQ(encrypt.exitCode(), 0);
    const QByteArray locked = readFile(t.file("locked.pdf"));
    const QByteArray broken = "%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\n";
    // Opens and lists its page, whose content cannot be written out.
    const QByteArray unwritable =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]"
        "/Contents 4 0 R>>endobj\n"
        "4 0 obj<</Length 5/Filter[/FlateDecode]/DecodeParms 7>>"
        "stream\nBT ET\nendstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    const QByteArray docx = readFile(kFixtures + "/office/lighthouse.docx");
    const QString source =
        t.write("m.eml",
                message("Held back", {filePart("application/pdf", "locked.pdf", locked),
                                      filePart("application/pdf", "broken.pdf", broken),
                                      filePart("application/pdf", "unwritable.pdf", unwritable),
                                      filePart("application/octet-stream", "lighthouse.docx", docx),
                                      "--outer\nContent-Type: message/rfc822\n\n" + nested(1, 4)}));
    // A PATH with nothing on it: the converter is not installed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", t.write("bin/.keep").section(u'/', 0, -2));

    ASSERT_EQ(runExport({source, "--output", t.file("out"), "--attachments", "append", "--quiet",
                         "--report", t.file("r.jsonl")},
                        environment),
              0);
    const QJsonObject line = onlyReportLine(t.file("r.jsonl"));
    EXPECT_EQ(line["status"].toString(), "exported");
    EXPECT_EQ(line["pages"].toInt(), 8)
        << "the message, three attached to it, and a page for each of the four held back";
    const QString reason = line["reason"].toString();
    EXPECT_TRUE(reason.contains("Level 4 is nested more than 3 messages deep: embedded, not "
                                "appended"))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains("locked.pdf is encrypted: embedded, not appended"))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains("broken.pdf cannot be read as a PDF: embedded, not appended"))
        << reason.toStdString();
    EXPECT_TRUE(QRegularExpression("unwritable.pdf: [^;]+: embedded, not appended")
                    .match(reason)
                    .hasMatch())
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(
        "lighthouse.docx not appended: LibreOffice (soffice) is not installed; embedded"))
        << reason.toStdString();

    QPDF read;
    read.processFile(line["pdf"].toString().toLocal8Bit().constData());
    QPDFEmbeddedFileDocumentHelper files(read);
    const auto bytesOf = [&](const char* name) {
        const auto entry = files.getEmbeddedFile(name);
        if (!entry)
            return QByteArray();
        const auto data = entry->getEmbeddedFileStream().getStreamData();
        return QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                          static_cast<qsizetype>(data->getSize()));
    };
    EXPECT_EQ(bytesOf("locked.pdf"), locked);
    EXPECT_EQ(bytesOf("broken.pdf"), broken);
    EXPECT_EQ(bytesOf("unwritable.pdf"), unwritable);
    EXPECT_EQ(bytesOf("lighthouse.docx"), docx);
    EXPECT_TRUE(bytesOf("Level 4.eml").contains("Body of level 4."));
}

// What the printout refuses the appended pages refuse too: a picture whose
// header declares more pixels than a page shows is never decoded, a damaged one
// is embedded, an HTML file keeps nothing that runs, and a text past the
// printout's limit prints in part and goes in whole.
TEST(AppendAttachments, PicturesAndTextsKeepThePrintoutsLimits) {
    const auto file = [](const QString& name, const QByteArray& data, const QString& type = {}) {
        mail::AttachmentContent a;
        a.fileName = name;
        a.mimeType = type;
        a.data = data;
        return a;
    };
    // A PNG header declaring 60,000 by 60,000 pixels, and a PNG cut short.
    QByteArray bomb = picture("PNG");
    qToBigEndian<quint32>(60000, bomb.data() + 16);
    qToBigEndian<quint32>(60000, bomb.data() + 20);
    const QByteArray cut = picture("PNG").left(60);
    const QString longText = QString(400'000, u'x');
    batch::AppendSettings settings;
    const batch::AppendPlan plan = batch::planAppendedAttachments(
        {file("bomb.png", bomb), file("cut.png", cut),
         file("page.html", "<p>Kept</p><script>alert(1)</script><img src=\"http://x.test/a.png\">",
              "text/html"),
         file("long.txt", longText.toLatin1(), "text/plain")},
        settings);

    // The pictures held back have a page in their place saying why.
    ASSERT_EQ(plan.parts.size(), 4);
    EXPECT_TRUE(plan.parts[0].page.html.contains(QRegularExpression(
        "Attachment 1: bomb.png, [0-9.]+ kB, not shown: it is larger than a page shows; embedded")))
        << plan.parts[0].page.html.toStdString();
    EXPECT_TRUE(plan.parts[1].page.html.contains("Attachment 2: cut.png, 60 bytes, not shown"));
    const QString html = plan.parts[2].page.html;
    EXPECT_TRUE(html.contains("Kept"));
    EXPECT_FALSE(html.contains("script", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains("x.test"));
    EXPECT_EQ(plan.parts[3].title, "long.txt");
    EXPECT_EQ(plan.notes,
              QStringList({"bomb.png is larger than a page shows: embedded, not appended",
                           "cut.png does not decode as a picture: embedded, not appended",
                           "long.txt printed in part: the first 300000 of its 400000 "
                           "characters"}));
    QStringList embedded;
    for (const mail::AttachmentContent& a : plan.embedded)
        embedded << a.fileName;
    EXPECT_EQ(embedded, QStringList({"bomb.png", "cut.png", "long.txt"}));
}

// A message a store keeps attached to another is read whole: appended as its
// own printout and named in the outline, and kept inside the rebuilt original
// as a message of its own.
TEST(AppendAttachments, AMessageAttachedInsideAStoreIsPrintedAndKept) {
    const test::TempFolder t;
    ASSERT_EQ(runExport({kFixtures + "/pst/outlook-sample.pst", "-o", t.file("out"),
                         "--attachments", "append", "--embed-original", "--quiet"}),
              0);
    const QStringList found =
        QDir(t.file("out")).entryList({"this message contains embedded MSG_*.pdf"});
    ASSERT_FALSE(found.isEmpty());
    const QString pdf = t.file("out/") + found.first();
    EXPECT_TRUE(pageText(pdf, 2).contains("This is first message"))
        << pageText(pdf, 2).toStdString();
    QPDF document;
    document.processFile(pdf.toLocal8Bit().constData());
    EXPECT_TRUE(outlineOf(document).contains("message 1")) << outlineOf(document).toStdString();
    QProcess show;
    show.start("qpdf", {"--show-attachment=original.eml", pdf});
    ASSERT_TRUE(show.waitForFinished(60000));
    const QByteArray original = show.readAllStandardOutput();
    EXPECT_TRUE(original.contains("Content-Type: message/rfc822")) << original.toStdString();
    EXPECT_TRUE(original.contains("Subject: message 1"));
}
