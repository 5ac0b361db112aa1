#pragma once
// Prints a file through the window's browser: load it, let window events run
// until the page is complete (or a bound of passes is reached), then print what
// the browser shows on the default printer without a dialog.
#include "platform/Clock.h"
#include "platform/Printers.h"
#include "platform/WebPage.h"

namespace pendrel::pdfexport {

// The passes of event processing a page gets to complete before it is printed
// in whatever state it is.
inline constexpr long kMaxLoadPasses = 10000000;

// Whether a path names a mail message (an .eml file or its browser copy).
bool isMessageFile(const QString& path);

// No trap of its own: a failure passes to the caller.
void PrintInBrowser(platform::WebPage& browser, platform::EventPump& events,
                    platform::Printers& printers, const QString& path);

} // namespace pendrel::pdfexport
