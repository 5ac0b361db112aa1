// The browser page: its ReadyState, printing without a dialog, and the proof that
// nothing it shows reaches the network or runs script.
#include "platform/WebPage.h"

#include "PdfProbe.h"
#include "platform/ChromiumFlags.h"
#include "platform/Failure.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pendrel;
using platform::WebPage;
using namespace std::chrono_literals;

namespace {

TEST(EngineSwitches, FollowTheUsersOwnAndAreNotRepeated) {
    using platform::engineSwitches;
    const QByteArray asUser = engineSwitches("--lang=pt-BR  --disable-gpu", false);
    // The language is the printout's own, whatever the user asked for.
    EXPECT_TRUE(asUser.startsWith("--lang=en-US --disable-gpu --disable-background-networking"))
        << asUser.constData();
    EXPECT_EQ(asUser.count("--disable-gpu"), 1);
    EXPECT_FALSE(asUser.contains("--no-sandbox"));
    for (const char* quiet : platform::kQuietEngineSwitches)
        EXPECT_TRUE(asUser.split(' ').contains(quiet)) << quiet;

    const QByteArray asRoot = engineSwitches("--proxy-server=none", true);
    EXPECT_TRUE(asRoot.endsWith(" --no-sandbox"));
    EXPECT_EQ(engineSwitches(asRoot, true), asRoot);
    EXPECT_EQ(engineSwitches("--dns-prefetch-disable=1", false).count("dns-prefetch-disable"), 1);

    // This test program was prepared the same way as the program is.
    const QByteArray prepared = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_TRUE(prepared.contains("--disable-background-networking"));
    EXPECT_EQ(prepared.contains("--no-sandbox"), geteuid() == 0);
}

class WebPageTest : public test::PdfWriterTest {
protected:
    WebPage page{h.events};

    // Lets the engine run for a while after a page is done (late requests).
    void settle(std::chrono::milliseconds time) {
        const QDeadlineTimer deadline(time);
        while (!deadline.hasExpired())
            h.events.processPendingEvents();
    }
};

TEST_F(WebPageTest, ReadyStateGoesFromUninitializedThroughLoadingToComplete) {
    EXPECT_EQ(page.ReadyState(), WebPage::ReadyStateUninitialized);
    page.setHtml("<p>first</p>");
    EXPECT_EQ(page.ReadyState(), WebPage::ReadyStateLoading);
    EXPECT_FALSE(page.waitUntilComplete(0ms)) << "a wait must be bounded";
    h.events.resetCount();
    ASSERT_TRUE(page.waitUntilComplete(30s));
    EXPECT_GT(h.events.count(), 0) << "waiting pumps the injected event pump";
    EXPECT_EQ(page.ReadyState(), WebPage::ReadyStateComplete);
    EXPECT_TRUE(page.loadSucceeded());

    page.setHtml("<p>second</p>");
    EXPECT_LT(page.ReadyState(), WebPage::ReadyStateComplete);
    ASSERT_TRUE(page.waitUntilComplete(30s));
    EXPECT_EQ(page.ReadyState(), WebPage::ReadyStateComplete);
}

// A caller that lets no window event run while a page loads (a pump that does
// nothing) still gets the page: the engine's own messages are let in meanwhile.
TEST_F(WebPageTest, LoadsWhenTheCallersPumpRunsNothing) {
    struct IdlePump final : platform::EventPump {
        int pumps = 0;
        void processPendingEvents() override { ++pumps; }
    } idle;
    WebPage quiet(idle);
    quiet.setHtml("<p>loaded without the window's events</p>");
    ASSERT_TRUE(quiet.waitUntilComplete(30s));
    EXPECT_GT(idle.pumps, 0);
    EXPECT_TRUE(quiet.renderPdf().startsWith("%PDF"));
}

TEST_F(WebPageTest, PrintsTheLoadedPageOnTheDefaultPrinterWithoutADialog) {
    page.setHtml("<h1>Report of June</h1><p>All figures are final.</p>");
    ASSERT_TRUE(page.waitUntilComplete(30s));
    const QString pdf = nextPdf("Report_1.pdf");
    page.printToDefaultPrinter(h.printers, "Report");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(h.ui.boxes().empty());
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("Report of June")) << text.toStdString();
    EXPECT_TRUE(text.contains("All figures are final."));
}

TEST_F(WebPageTest, PrintsOnlyAPageThatLoaded) {
    h.printerSystem.printers = {"Office"};
    h.printers.setDefaultPrinter("Office");
    EXPECT_THROW(page.printToDefaultPrinter(h.printers, "none"), Failure);
    page.Navigate(h.root.file("no-such-page.html"));
    ASSERT_TRUE(page.waitUntilComplete(30s));
    EXPECT_FALSE(page.loadSucceeded());
    EXPECT_THROW(page.printToDefaultPrinter(h.printers, "missing"), Failure);
    EXPECT_TRUE(h.printerSystem.received.empty());

    page.Navigate("");
    ASSERT_TRUE(page.waitUntilComplete(30s)) << "an empty address loads an empty page";
    page.printToDefaultPrinter(h.printers, "blank");
    EXPECT_EQ(h.printerSystem.received["Office"].size(), 1u);
}

TEST_F(WebPageTest, NoRequestLeavesTheMachine) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (server.hasPendingConnections()) {
            ++connections;
            server.nextPendingConnection()->close();
        }
    });
    const QString remote = QString("http://127.0.0.1:%1/").arg(server.serverPort());
    page.setHtml(QString("<html><head><link rel=preconnect href='%1'>"
                         "<link rel=stylesheet href='%1style.css'></head><body>"
                         "<p style=\"background: url(%1bg.png)\">Offline text</p>"
                         "<img src='%1img.png'><iframe src='%1frame.html'></iframe>"
                         "<meta http-equiv=refresh content='0; url=%1moved'></body></html>")
                     .arg(remote));
    ASSERT_TRUE(page.waitUntilComplete(30s));
    const QString pdf = nextPdf("Offline_1.pdf");
    page.printToDefaultPrinter(h.printers, "Offline");
    settle(300ms);

    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(test::pdfText(pdf).contains("Offline text"));
    const QList<QUrl> blocked = page.blockedRequests();
    for (const char* name : {"img.png", "style.css", "frame.html", "bg.png"})
        EXPECT_TRUE(blocked.contains(QUrl(remote + name))) << name;

    page.Navigate(remote + "page.html");
    ASSERT_TRUE(page.waitUntilComplete(30s));
    settle(100ms);
    EXPECT_FALSE(page.loadSucceeded());
    EXPECT_TRUE(page.blockedRequests().contains(QUrl(remote + "page.html")));
    EXPECT_EQ(connections, 0);
}

TEST_F(WebPageTest, ScriptDoesNotRun) {
    page.setHtml("<p id=p>Static text</p>"
                 "<script>document.getElementById('p').textContent = 'Script ran';</script>");
    ASSERT_TRUE(page.waitUntilComplete(30s));
    const QString pdf = nextPdf("Script_1.pdf");
    page.printToDefaultPrinter(h.printers, "Script");
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("Static text"));
    EXPECT_FALSE(text.contains("Script ran"));
}

TEST_F(WebPageTest, LocalFilesLoadOnlyForALocalPage) {
    h.root.write("page/picture.png", test::pngBytes(40, 30, Qt::darkGreen));
    const QString local = h.root.write("page/index.html", "<p>Local page</p><img src=picture.png>");
    page.Navigate(local);
    ASSERT_TRUE(page.waitUntilComplete(30s));
    ASSERT_TRUE(page.loadSucceeded());
    QString pdf = nextPdf("Local_1.pdf");
    page.printToDefaultPrinter(h.printers, "Local");
    EXPECT_EQ(test::pdfImages(pdf), QStringList{"40x30"});

    const QUrl picture = QUrl::fromLocalFile(h.root.file("page/picture.png"));
    page.setHtml(QString("<p>Text page</p><img src='%1'>").arg(picture.toString()));
    ASSERT_TRUE(page.waitUntilComplete(30s));
    pdf = nextPdf("Text_1.pdf");
    page.printToDefaultPrinter(h.printers, "Text");
    EXPECT_FALSE(test::pdfImages(pdf).contains("40x30"));
}

TEST_F(WebPageTest, AWebArchiveShowsWithItsOwnPictures) {
    const QByteArray picture = test::pngBytes(40, 30, Qt::red).toBase64();
    const QString archive = h.root.write(
        "m.eml.mht", "From: ann@example.com\r\nSubject: Archive\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n--B\r\n"
                     "Content-Type: text/html; charset=utf-8\r\n\r\n"
                     "<p>Archived page</p><img src=\"cid:pic1\">\r\n--B\r\n"
                     "Content-Type: image/png\r\nContent-ID: <pic1>\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n" +
                         picture + "\r\n--B--\r\n");
    page.Navigate(archive);
    ASSERT_TRUE(page.waitUntilComplete(30s));
    const QString pdf = nextPdf("Archive_1.pdf");
    page.printToDefaultPrinter(h.printers, "Archive");
    EXPECT_TRUE(test::pdfText(pdf).contains("Archived page"));
    EXPECT_EQ(test::pdfImages(pdf), QStringList{"40x30"});
}

TEST_F(WebPageTest, APageOfSeveralMegabytesLoads) {
    // A photograph inline, above the 2 MB that a data: address for the page could carry.
    QImage photo(1000, 1000, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, noise.generate());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    ASSERT_GT(png.size(), 1'600'000);
    page.setHtml("<p>Holiday photograph</p><img style='width: 100%' src='data:image/png;base64," +
                 QString::fromLatin1(png.toBase64()) + "'>");
    ASSERT_TRUE(page.waitUntilComplete(30s));
    const QString pdf = nextPdf("Photo_1.pdf");
    page.printToDefaultPrinter(h.printers, "Photo");
    EXPECT_TRUE(test::pdfText(pdf).contains("Holiday photograph"));
    EXPECT_EQ(test::pdfImages(pdf), QStringList{"1000x1000"});
}

} // namespace
