// The cost of printing one typical message through the program's browser page:
// about 20 KB of Word-style HTML with two inline pictures, laid out, rendered to
// PDF and handed to the PDF writer, which writes the file. One page serves the
// whole run, as in an export. Goal: a median under 60 ms per message.
//
//   printout_bench [messages] [folder to keep the page's HTML in]
#include "mail/ItemContent.h"
#include "platform/ChromiumFlags.h"
#include "platform/PdfWriterDriver.h"
#include "platform/testing/FakePrinters.h"
#include "platform/testing/FakeUserInterface.h"
#include "printout/Printout.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pendrel;

namespace {

QByteArray picture(int width, int height, QColor colour, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    for (int x = 0; x < width; x += 7)
        painter.drawLine(x, 0, width - x, height);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

mail::ItemContent typicalMessage() {
    mail::ItemContent item;
    item.subject = "Site visit: notes and photographs";
    item.senderName = "Ann Example";
    item.senderEmailAddress = "ann@example.com";
    item.to = "Bob Reader; Carol Writer";
    item.cc = "Dave Keeper";
    item.sentOn = QDateTime(QDate(2011, 6, 7), QTime(9, 30));
    // Word-style markup as mail programs write it: a style sheet, then paragraphs
    // of spans; about 20 KB before the pictures.
    QByteArray html =
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head>"
        "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
        "<meta name=Generator content=\"Microsoft Word 12 (filtered medium)\"><style><!--\n";
    for (const char* style :
         {"p.MsoNormal, li.MsoNormal, div.MsoNormal", "a:link, span.MsoHyperlink",
          "a:visited, span.MsoHyperlinkFollowed", "p.MsoAcetate, li.MsoAcetate, div.MsoAcetate",
          "span.EmailStyle17", "span.BalloonTextChar", ".MsoChpDefault", "p.MsoListParagraph"})
        html += QByteArray(style) +
                "\n\t{mso-style-priority:99; margin:0in; margin-bottom:.0001pt; "
                "font-size:11.0pt; font-family:\"Calibri\",\"sans-serif\"; color:#1F497D; "
                "mso-fareast-language:EN-US;}\n";
    html += "@page WordSection1 {size:8.5in 11.0in; margin:1.0in 1.0in 1.0in 1.0in;}\n"
            "div.WordSection1 {page:WordSection1;}\n--></style></head>"
            "<body lang=EN-US link=blue vlink=purple><div class=WordSection1>"
            "<p class=MsoNormal><span style='color:#1F497D'>Hello all,<o:p></o:p></span></p>";
    for (int i = 1; html.size() < 19500; ++i)
        html += "<p class=MsoNormal><span style='font-size:10.0pt;font-family:\"Arial\","
                "\"sans-serif\";color:#1F497D;mso-fareast-language:EN-GB'>Point " +
                QByteArray::number(i) +
                ": the north wall is finished and the roof beams arrive on Monday."
                "<o:p></o:p></span></p>\r\n";
    html += "<p class=MsoNormal><img width=320 height=200 src=\"cid:image001.jpg@01CC3097\">"
            "<img width=320 height=200 src=\"cid:image002.png@01CC3097\"></p>"
            "<p class=MsoNormal>Regards,<br>Ann</p></div></body></html>";
    item.htmlBody = html;
    item.htmlCharset = "utf-8";
    item.attachments = {
        {"image001.jpg",
         "image001.jpg@01CC3097",
         "image/jpeg",
         picture(320, 200, QColor(40, 90, 160), "JPG"),
         false,
         {},
         {}},
        {"image002.png",
         "image002.png@01CC3097",
         "image/png",
         picture(320, 200, QColor(160, 90, 40), "PNG"),
         false,
         {},
         {}},
        {"schedule.xlsx", "", "application/octet-stream", QByteArray(4000, 'x'), false, {}, {}}};
    return item;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::prepareWebEngine();
    QApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, atoi(argv[1])) : 40;

    QTemporaryDir root;
    platform::Registry registry(root.filePath("registry"));
    platform::testing::FakeUserInterface ui;
    platform::PdfWriterDriver driver(registry, ui);
    platform::testing::FakePrinterSystem system;
    platform::Printers printers(registry, driver, system);
    printers.setDefaultPrinter(platform::kPdfWriterName);
    platform::QtEventPump pump;
    printout::ItemPrinter printer(pump);

    const mail::ItemContent item = typicalMessage();
    const QString html = printout::printoutHtml(item).html;
    if (argc > 2) {
        QFile file(QString::fromLocal8Bit(argv[2]) + "/typical-message.html");
        if (file.open(QIODevice::WriteOnly))
            file.write(html.toUtf8());
    }

    QElapsedTimer clock;
    clock.start();
    printer.print(item, printers); // the engine's start-up, not counted
    const double startup = clock.nsecsElapsed() / 1e6;

    std::vector<double> total, layout, render;
    for (int i = 1; i <= messages; ++i) {
        platform::HKEY key = 0;
        registry.createKey(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, &key);
        registry.setString(key, "OutputFile", root.filePath(QString("Message_%1.pdf").arg(i)));
        registry.setString(key, "BypassSaveAs", "1");
        registry.closeKey(key);

        clock.restart();
        printer.page().setHtml(printout::printoutHtml(item));
        printer.page().waitUntilComplete(std::chrono::seconds(30));
        const double laidOut = clock.nsecsElapsed() / 1e6;
        printer.page().printToDefaultPrinter(printers, item.subject);
        const double done = clock.nsecsElapsed() / 1e6;
        layout.push_back(laidOut);
        render.push_back(done - laidOut);
        total.push_back(done);
    }
    if (!ui.boxes().empty() ||
        !QFile::exists(root.filePath(QString("Message_%1.pdf").arg(messages)))) {
        std::fprintf(stderr, "the PDF writer wrote no file\n");
        return 1;
    }
    std::printf("printout_bench: %d messages of %lld KB HTML with 2 inline pictures (%lld KB "
                "printout page with the pictures); engine start %.0f ms\n",
                messages, static_cast<long long>(item.htmlBody.size() / 1024),
                static_cast<long long>(html.toUtf8().size() / 1024), startup);
    std::printf("printout_bench: per message median %.1f ms (layout %.1f ms, render and hand-off "
                "%.1f ms), fastest %.1f ms, slowest %.1f ms; goal under 60 ms\n",
                median(total), median(layout), median(render),
                *std::min_element(total.begin(), total.end()),
                *std::max_element(total.begin(), total.end()));
    return 0;
}
