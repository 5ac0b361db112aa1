#include "platform/ChromiumFlags.h"

#include "platform/FontSet.h"
#include "platform/WebPage.h"

#include <QCoreApplication>
#include <QList>
#include <QWebEngineUrlScheme>
#include <unistd.h>

namespace pendrel::platform {

namespace {

// "--name=value" and "--name" both name "--name".
QByteArray switchName(const QByteArray& word) {
    const qsizetype equals = word.indexOf('=');
    return equals < 0 ? word : word.left(equals);
}

} // namespace

QByteArray engineSwitches(const QByteArray& userSwitches, bool runningAsRoot) {
    QList<QByteArray> words = userSwitches.simplified().split(' ');
    words.removeAll(QByteArray());
    // The first --lang becomes the program's own, in its place; any other goes.
    bool language = false;
    for (qsizetype i = 0; i < words.size();) {
        if (switchName(words[i]) != "--lang") {
            ++i;
        } else if (language) {
            words.removeAt(i);
        } else {
            words[i++] = kEngineLanguageSwitch;
            language = true;
        }
    }
    if (!language)
        words.append(kEngineLanguageSwitch);
    QList<QByteArray> present;
    for (const QByteArray& word : words)
        present.append(switchName(word));

    const auto add = [&](const QByteArray& word) {
        if (present.contains(switchName(word)))
            return;
        words.append(word);
        present.append(switchName(word));
    };
    for (const char* word : kQuietEngineSwitches)
        add(word);
    if (runningAsRoot)
        add("--no-sandbox");
    return words.join(' ');
}

void prepareWebEngine() {
    useOwnFontSet();
    const bool root = geteuid() == 0;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            engineSwitches(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), root));
    if (root && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QWebEngineUrlScheme scheme(WebPage::kScheme);
    // One host for every document ("pendrel-page://document/N"): the engine sees
    // one site and keeps its renderer from one message to the next, where a new
    // site per document would start a new renderer every time. The document's
    // pictures are served under the same scheme ("pendrel-page://picture/NAME").
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Neither local nor remote: a page served from memory reaches no file and,
    // through the page's request filter, no network.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    if (QWebEngineUrlScheme::schemeByName(WebPage::kScheme).name().isEmpty())
        QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace pendrel::platform
