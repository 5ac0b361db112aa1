#include "export/PrintInBrowser.h"

#include "express/EmlMessage.h"
#include "printout/PrintoutHtml.h"

#include <QFileInfo>

namespace pendrel::pdfexport {

bool isMessageFile(const QString& path) {
    return path.endsWith(QStringLiteral(".eml"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".eml.mht"), Qt::CaseInsensitive);
}

void PrintInBrowser(platform::WebPage& browser, platform::EventPump& events,
                    platform::Printers& printers, const QString& path) {
    // The engine reads a web archive only when it is one multipart/related whole;
    // a mail message is laid out as a printed message instead, header block first.
    if (isMessageFile(path))
        browser.setHtml(printout::printoutHtml(express::readEmlMessage(path)));
    else
        browser.Navigate(path);
    events.processPendingEvents();
    events.processPendingEvents();
    for (long passes = 0;
         browser.ReadyState() != platform::WebPage::ReadyStateComplete && passes < kMaxLoadPasses;
         ++passes)
        events.processPendingEvents();
    browser.printToDefaultPrinter(printers, QFileInfo(path).completeBaseName());
}

} // namespace pendrel::pdfexport
