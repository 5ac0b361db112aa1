#include "platform/WebPage.h"

#include "platform/Failure.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QMutex>
#include <QMutexLocker>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

namespace pendrel::platform {

namespace {

// Lets through only what stays on this machine; records the rest.
class RequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme == u"data" || scheme == u"qrc" || scheme == u"about" || scheme == u"blob" ||
            scheme == QLatin1String(WebPage::kScheme) || (scheme == u"file" && allowFiles_))
            return;
        info.block(true);
        QMutexLocker lock(&mutex_);
        if (blocked_.size() < kMaxRecorded)
            blocked_.append(info.requestUrl());
    }

    // Starts a new page: file: passes only when the page is a local file itself.
    void restart(bool allowFiles) {
        QMutexLocker lock(&mutex_);
        allowFiles_ = allowFiles;
        blocked_.clear();
    }
    QList<QUrl> blocked() const {
        QMutexLocker lock(&mutex_);
        return blocked_;
    }

private:
    static constexpr qsizetype kMaxRecorded = 10000;
    mutable QMutex mutex_;
    bool allowFiles_ = false;
    QList<QUrl> blocked_;
};

// Serves the text of setHtml() at the page's current in-memory address, and the
// pictures of that document at their own addresses. A picture's bytes are shared
// with every reply, never copied per request.
class HtmlSource final : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        if (url == address_) {
            reply(job, QByteArrayLiteral("text/html;charset=utf-8"), html_);
            return;
        }
        const auto picture = pictures_.constFind(PageDocument::pictureNameOf(url));
        if (picture == pictures_.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        reply(job, picture->mimeType, picture->data);
    }
    void serve(const QUrl& address, const PageDocument& document) {
        address_ = address;
        html_ = document.html.toUtf8();
        pictures_ = document.pictures;
    }

private:
    static void reply(QWebEngineUrlRequestJob* job, const QByteArray& type,
                      const QByteArray& data) {
        auto* body = new QBuffer(job);
        body->setData(data);
        body->open(QIODevice::ReadOnly);
        job->reply(type, body);
    }

    QUrl address_;
    QByteArray html_;
    QHash<QString, PagePicture> pictures_;
};

// A page that only goes where the program sends it: a document cannot move it
// elsewhere (a refresh, a form, a link) once loaded.
class QuietPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl&, NavigationType type, bool isMainFrame) override {
        return !isMainFrame || type == NavigationTypeTyped;
    }
};

} // namespace

struct WebPage::Engine {
    RequestFilter filter;
    HtmlSource source;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<QuietPage> page;

    int readyState = ReadyStateUninitialized;
    bool succeeded = false;
    QUrl current;
    QUrl previous;
    quint64 documents = 0;
};

WebPage::WebPage(EventPump& pump) : pump_(pump), engine_(std::make_unique<Engine>()) {
    Engine& e = *engine_;
    // A profile without a name is off the record: nothing goes to disk.
    e.profile = std::make_unique<QWebEngineProfile>();
    e.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    e.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    e.profile->setSpellCheckEnabled(false);
    // The page's language is the printout's, never the user's locale: it chooses
    // fonts and the forms of characters (platform/ChromiumFlags.h).
    e.profile->setHttpAcceptLanguage(QStringLiteral("en-US"));
    e.profile->setUrlRequestInterceptor(&e.filter);
    e.profile->installUrlSchemeHandler(kScheme, &e.source);

    e.page = std::make_unique<QuietPage>(e.profile.get());
    QWebEngineSettings* settings = e.page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // A failed load shows nothing rather than the engine's own error text.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    QObject::connect(e.page.get(), &QWebEnginePage::loadProgress, e.page.get(), [&e](int percent) {
        if (e.readyState == ReadyStateLoading && percent > 0 && percent < 100)
            e.readyState = ReadyStateInteractive;
    });
    QObject::connect(e.page.get(), &QWebEnginePage::loadingChanged, e.page.get(),
                     [&e](const QWebEngineLoadingInfo& info) {
                         // The end of a load that a newer one replaced says nothing
                         // about the newer one.
                         if (info.url() != e.current && info.url() == e.previous)
                             return;
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                             if (e.readyState == ReadyStateComplete)
                                 e.readyState = ReadyStateLoading;
                             return;
                         }
                         e.readyState = ReadyStateComplete;
                         e.succeeded =
                             info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                             !info.isErrorPage();
                     });
}

WebPage::~WebPage() = default;

void WebPage::Navigate(const QString& urlOrPath) {
    const QString text = urlOrPath.trimmed();
    QUrl url;
    if (text.isEmpty())
        url = QUrl(QStringLiteral("about:blank"));
    else if (text.startsWith(u'/'))
        url = QUrl::fromLocalFile(QDir::cleanPath(text));
    else
        url = QUrl::fromUserInput(text, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (url.isLocalFile())
        url = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
    startLoad(url, url.isLocalFile());
}

void WebPage::setHtml(const QString& html) {
    setHtml(PageDocument{html, {}, {}, {}});
}

void WebPage::setHtml(const PageDocument& document) {
    Engine& e = *engine_;
    const QUrl address(
        QStringLiteral("%1://document/%2").arg(QLatin1String(kScheme)).arg(++e.documents));
    e.source.serve(address, document);
    startLoad(address, false);
}

void WebPage::startLoad(const QUrl& url, bool localFile) {
    Engine& e = *engine_;
    e.filter.restart(localFile);
    e.previous = e.current;
    e.current = url;
    e.readyState = ReadyStateLoading;
    e.succeeded = false;
    e.page->load(url);
}

int WebPage::ReadyState() const {
    return engine_->readyState;
}

bool WebPage::loadSucceeded() const {
    return engine_->readyState == ReadyStateComplete && engine_->succeeded;
}

QUrl WebPage::url() const {
    return engine_->current;
}

QList<QUrl> WebPage::blockedRequests() const {
    return engine_->filter.blocked();
}

bool WebPage::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    // Wakes the sleep below at the deadline, so that it is seen even when the engine
    // has gone quiet; until then the wait sleeps between events.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        pump_.processPendingEvents();
        if (done())
            break;
        // The engine answers from its own threads and process: sleep until its next
        // message arrives and let it in, but no user input, which only the caller's
        // pump lets run. Spinning instead would starve the engine of the processor.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

bool WebPage::waitUntilComplete(std::chrono::milliseconds timeout) {
    return pumpUntil([this] { return ReadyState() == ReadyStateComplete; }, timeout);
}

QByteArray WebPage::renderPdf() {
    Engine& e = *engine_;
    if (e.readyState == ReadyStateUninitialized)
        throw Failure(QStringLiteral("No page has been loaded to print."));
    if (e.readyState == ReadyStateComplete && !e.succeeded) {
        if (e.current.scheme() == QLatin1String(kScheme))
            throw Failure(QStringLiteral("The page could not be loaded."));
        throw Failure(QStringLiteral("The page could not be loaded: %1")
                          .arg(e.current.toDisplayString(QUrl::PreferLocalFile)));
    }

    // The result outlives this call should the engine answer after the timeout.
    auto result = std::make_shared<std::optional<QByteArray>>();
    const QPageLayout layout(pageSize_, QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                             QPageLayout::Millimeter);
    e.page->printToPdf([result](const QByteArray& pdf) { *result = pdf; }, layout);
    if (!pumpUntil([&result] { return result->has_value(); }, renderTimeout_))
        throw Failure(QStringLiteral("Rendering the page took longer than %1 seconds.")
                          .arg(renderTimeout_.count() / 1000.0));
    if ((*result)->isEmpty())
        throw Failure(QStringLiteral("The page could not be rendered."));
    return **result;
}

void WebPage::printToDefaultPrinter(Printers& printers, const QString& title) {
    printers.printOnDefault({title, renderPdf()});
}

void WebPage::startRenderPdf(std::function<void(const QByteArray&)> done) {
    if (!loadSucceeded())
        throw Failure(QStringLiteral("The page has not loaded; there is nothing to render."));
    const QPageLayout layout(pageSize_, QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                             QPageLayout::Millimeter);
    engine_->page->printToPdf([done = std::move(done)](const QByteArray& pdf) { done(pdf); },
                              layout);
}

} // namespace pendrel::platform
