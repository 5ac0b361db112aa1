/*
 * Navigates to the file and pumps window events twice. It then waits up to loadTimeout and prints
 * without a dialog, passing the file's complete base name ("a.eml.mht" gives "a.eml").
 */
#include "export/PrintInBrowser.h"

#include <QFileInfo>

namespace pendrel::pdfexport {

void PrintInBrowser(WebBrowser& browser, platform::EventPump& events, platform::Printers& printers,
                    const QString& path, std::chrono::milliseconds loadTimeout) {
    browser.Navigate(path);
    events.processPendingEvents();
    events.processPendingEvents();
    browser.waitUntilComplete(loadTimeout);
    browser.printWithoutDialog(printers, QFileInfo(path).completeBaseName());
}

} // namespace pendrel::pdfexport
