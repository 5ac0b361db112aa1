#pragma once
// The print service the program gives its Outlook stand-in: each item printed is laid out as a
// mail message on one off-screen browser page and sent to the default printer.
// The page (and the web engine behind it) starts with the first print, so the
// program starts without it. While an item prints no window event runs: the
// export between its rows lets none run either.
#include "core/AppContext.h"
#include "mail/ItemPrintService.h"
#include "printout/Printout.h"

#include <memory>

namespace pendrel::printout {

class MailPrinting final : public mail::ItemPrintService {
public:
    explicit MailPrinting(core::AppContext& ctx) : ctx_(ctx) {}

    void printItem(const mail::ItemContent& item) override {
        if (!printer_)
            printer_ = std::make_unique<ItemPrinter>(noEvents_);
        printer_->print(item, ctx_.printers);
    }

private:
    core::AppContext& ctx_;
    platform::NoEventPump noEvents_;
    std::unique_ptr<ItemPrinter> printer_;
};

} // namespace pendrel::printout
