#pragma once
// The program's browser page: an off-screen page that loads a local document or
// HTML text, says when loading is complete, and prints what it shows on the
// default printer without a dialog. Make one per window or per run and load each
// message into it in turn; starting the engine for every message would cost far
// more than the message.
//
// Nothing a page shows reaches the network or runs script. JavaScript is off, and
// every request is filtered: only data:, qrc:, about:, blob: and the page's own
// in-memory address pass, and file: only while the page itself is a local file.
// Remote images, style sheets and frames are blocked before a connection is made,
// and each blocked address is recorded. The page keeps no cookies, cache or
// storage on disk.
//
// The engine must have been prepared before the application object was created
// (platform/ChromiumFlags.h).
#include "platform/Clock.h"
#include "platform/PageDocument.h"
#include "platform/Printers.h"

#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

namespace pendrel::platform {

class WebPage {
public:
    // The ReadyState values of the browser control.
    static constexpr int ReadyStateUninitialized = 0;
    static constexpr int ReadyStateLoading = 1;
    static constexpr int ReadyStateInteractive = 3;
    static constexpr int ReadyStateComplete = 4;

    // The address scheme under which setHtml() serves its text
    // ("pendrel-page://document/N") and its pictures ("pendrel-page://picture/NAME").
    static inline const QByteArray kScheme = QByteArray(kPageScheme);

    // Waits pump events through `pump`, so that the caller decides which events
    // run meanwhile (a test counts them).
    explicit WebPage(EventPump& pump);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // Starts loading a web address, or a local file given by its path (absolute or
    // relative to the working folder); "" loads an empty page. A .mht file shows as
    // the web archive it is.
    void Navigate(const QString& urlOrPath);
    // Starts showing HTML text. Any size is taken (the text is served from memory,
    // not squeezed into a data: address).
    void setHtml(const QString& html);
    // Starts showing a document with the pictures it refers to by their addresses
    // (PageDocument::pictureAddress). The pictures of the previous document are
    // let go.
    void setHtml(const PageDocument& document);

    // 0 before anything was loaded, 1 or 3 while loading, 4 once the last load
    // ended, whether it succeeded or not.
    int ReadyState() const;
    // Whether the last load ended and succeeded.
    bool loadSucceeded() const;
    // The address of the last load (setHtml's in-memory address for HTML text).
    QUrl url() const;

    // Pumps events until ReadyState is 4 or the timeout has passed; true when
    // complete. The timeout is real time, as the engine works in real time.
    bool waitUntilComplete(std::chrono::milliseconds timeout);

    // The page as a PDF: pageSize() portrait, 15 mm margins, backgrounds included. Prints
    // whatever the page shows when it is still loading. Raises a Failure when
    // nothing was ever loaded, when the last load failed, and when rendering fails
    // or takes longer than renderTimeout().
    QByteArray renderPdf();
    // The browser's print without a dialog: renders the page and sends it as a job
    // with this title to the default printer. Raises a Failure as renderPdf() does
    // and as the printer does.
    void printToDefaultPrinter(Printers& printers, const QString& title);
    // Starts rendering the loaded page as renderPdf() does and returns at once:
    // `done` gets the PDF, or an empty array when rendering failed, while events
    // run. Lets one caller keep several pages rendering at the same time. Raises a
    // Failure unless the last load has ended and succeeded.
    void startRenderPdf(std::function<void(const QByteArray&)> done);

    // The paper the PDFs are laid out on; A4 unless set.
    const QPageSize& pageSize() const { return pageSize_; }
    void setPageSize(const QPageSize& size) { pageSize_ = size; }

    std::chrono::milliseconds renderTimeout() const { return renderTimeout_; }
    void setRenderTimeout(std::chrono::milliseconds timeout) { renderTimeout_ = timeout; }

    // The requests the filter blocked since the last Navigate or setHtml.
    QList<QUrl> blockedRequests() const;

private:
    struct Engine;
    void startLoad(const QUrl& url, bool localFile);
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    EventPump& pump_;
    std::chrono::milliseconds renderTimeout_{60000};
    QPageSize pageSize_{QPageSize::A4};
    std::unique_ptr<Engine> engine_;
};

} // namespace pendrel::platform
