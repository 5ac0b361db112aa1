#include "export/WebBrowser.h"

#include "printout/PrintoutHtml.h"
#include "readers/eml/EmlMessage.h"

namespace pendrel::pdfexport {

bool isMessageFile(const QString& path) {
    return path.endsWith(QStringLiteral(".eml"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".eml.mht"), Qt::CaseInsensitive);
}

void WebBrowser::Navigate(const QString& path) {
    // The engine reads a web archive only when it is one multipart/related whole,
    // which a mail message mostly is not; a message is laid out as the printout
    // the Outlook export prints.
    if (isMessageFile(path))
        page_.setHtml(printout::printoutHtml(readers::readEmlMessage(path)));
    else
        page_.Navigate(path);
}

} // namespace pendrel::pdfexport
