// The real pendrel-export prints with its own fonts and in English: the same PDF
// under any locale and whatever fonts the environment adds; a character none of
// its fonts draws prints as a mark and is named in the report and on standard
// error, however quiet the run.
#include "support/TempFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// Latin, Greek, Cyrillic, 4 Han and 11 Arabic characters, in the header and the
// body, and 2 Han characters in a text attachment appended as its page.
const QByteArray kMessage = "From: Ann <ann@example.com>\r\n"
                            "To: Bob <bob@example.com>\r\n"
                            "Subject: =?UTF-8?B?" +
                            QByteArray("Grüße 会议 اجتماع").toBase64() +
                            "?=\r\n"
                            "Date: Fri, 26 Sep 2014 01:27:34 -0300\r\n"
                            "MIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                            "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                            "Latin, Ελληνικά, Кириллица, 中文, مرحبا.\r\n"
                            "--b\r\nContent-Type: text/plain; charset=utf-8; name=notes.txt\r\n"
                            "Content-Disposition: attachment; filename=notes.txt\r\n\r\n"
                            "Minutes: 会议\r\n--b--\r\n";

struct ExportRun {
    int exitCode = -1;
    QString errors;
    QJsonObject report;
    QByteArray pdf;
    QString pdfPath;
};

ExportRun exportWith(const test::TempFolder& t, const QString& name,
                     const QMap<QString, QString>& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"LANG", "LC_ALL", "LC_TIME", "LANGUAGE", "FONTCONFIG_FILE",
                                 "FONTCONFIG_PATH", "PENDREL_FONT_CONFIG"})
        environment.remove(variable);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
                  {t.write("message.eml", kMessage), "--output", t.file(name), "--quiet",
                   "--report", t.file(name + ".jsonl"), "--attachments", "append"});
    process.waitForFinished(300000);
    ExportRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    QFile report(t.file(name + ".jsonl"));
    if (report.open(QIODevice::ReadOnly))
        run.report = QJsonDocument::fromJson(report.readAll().trimmed()).object();
    run.pdfPath = run.report["pdf"].toString();
    QFile pdf(run.pdfPath);
    if (pdf.open(QIODevice::ReadOnly))
        run.pdf = pdf.readAll();
    return run;
}

QString printedText(const QString& pdf) {
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

TEST(ExportFonts, TheSamePdfUnderAnyLocaleAndWhateverFontsTheMachineAdds) {
    test::TempFolder t;
    const ExportRun plain = exportWith(t, "c", {{"LANG", "C.UTF-8"}});
    ASSERT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    ASSERT_FALSE(plain.pdf.isEmpty());
    const QString text = printedText(plain.pdfPath);
    EXPECT_TRUE(text.contains("Friday, 26 September 2014 01:27:34 (UTC-03:00)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("会议")) << text.toStdString();
    EXPECT_TRUE(plain.report["reason"].toString().isEmpty());

    // A configuration that would print Latin in another font, and every other
    // folder of the machine's fonts besides.
    const QString other = t.write(
        "other-fonts.conf",
        "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts</dir>"
        "<cachedir prefix=\"xdg\">fontconfig</cachedir>"
        "<match target=\"pattern\"><test name=\"family\"><string>Liberation Sans</string></test>"
        "<edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>DejaVu Serif</string>"
        "</edit></match></fontconfig>");
    const QList<QMap<QString, QString>> elsewhere = {
        {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
        {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en_US"}},
        {{"LANG", "C.UTF-8"}, {"FONTCONFIG_FILE", other}},
    };
    for (qsizetype i = 0; i < elsewhere.size(); ++i) {
        const ExportRun run = exportWith(t, QStringLiteral("run%1").arg(i), elsewhere[i]);
        ASSERT_EQ(run.exitCode, 0) << i << run.errors.toStdString();
        EXPECT_TRUE(run.pdf == plain.pdf) << i;
    }
}

TEST(ExportFonts, CharactersNoFontDrawsPrintAsMarksAndAreReported) {
    test::TempFolder t;
    const QString liberation =
        t.write("liberation.conf", "<?xml version=\"1.0\"?><fontconfig>"
                                   "<dir>/usr/share/fonts/truetype/liberation2</dir>"
                                   "<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>");
    const ExportRun run =
        exportWith(t, "poor", {{"LANG", "C.UTF-8"}, {"PENDREL_FONT_CONFIG", liberation}});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.report["status"].toString(), "exported");
    const QString expected = "11 characters in Arabic script printed as □: no font; "
                             "4 characters in Han script printed as □: no font";
    const QString reason = run.report["reason"].toString();
    EXPECT_TRUE(reason.startsWith(expected)) << reason.toStdString();
    EXPECT_TRUE(reason.contains("notes.txt: 2 characters in Han script printed as □: no font"))
        << reason.toStdString();
    EXPECT_TRUE(run.errors.contains(expected)) << run.errors.toStdString();
    const QString text = printedText(run.pdfPath);
    EXPECT_TRUE(text.contains("Grüße □□ □□□□□□")) << text.toStdString();
    EXPECT_TRUE(text.contains("Кириллица, □□, □□□□□.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Minutes: □□")) << text.toStdString();
}

} // namespace
