#pragma once
// Prints a file through the window's browser: show it, let window events run
// until the page is complete (or a time limit has passed), then print what the
// browser shows on the default printer without a dialog.
#include "export/WebBrowser.h"
#include "platform/Clock.h"
#include "platform/Printers.h"

#include <chrono>

namespace pendrel::pdfexport {

// The time a page gets to complete before it is printed in whatever state it is.
inline constexpr std::chrono::milliseconds kPageLoadTimeout{60000};

// No trap of its own: a failure passes to the caller.
void PrintInBrowser(WebBrowser& browser, platform::EventPump& events, platform::Printers& printers,
                    const QString& path, std::chrono::milliseconds loadTimeout = kPageLoadTimeout);

} // namespace pendrel::pdfexport
