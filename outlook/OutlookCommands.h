#pragma once
// The main window's commands on its mail list: "Get Emails From Outlook", the
// collection run they share with Find, Check All Items, Uncheck All Items and
// the PST file choice.
#include "core/AppContext.h"
#include "outlook/ApplicationFactory.h"
#include "outlook/MailWindow.h"

namespace pendrel::core {
class ErrorTrap;
}

namespace pendrel::outlook {

class OutlookCommands {
public:
    OutlookCommands(core::AppContext& ctx, MailWindow& window, ApplicationFactory factory);

    void PushButton1_Click(); // "Get Emails From Outlook"
    void PushButton2_Click(); // "Find"
    void PushButton5_Click(); // "Check All Items"
    void PushButton6_Click(); // "Uncheck All Items"
    void PushButton8_Click(); // choose the PST file
    void getAllEmailOutlook();

    // The walk of one folder, for the run above.
    void GetMailItems(qint16 pLevel, Folder* pFld, bool Recursive);

    // True while a collection run is going on. A second collection command in
    // that time (the walk lets window events run) is refused without a message:
    // two walks would interleave their rows.
    bool isCollecting() const { return collecting_; }

private:
    // The checks of the PST source shared by Get Emails and Find; false ends the
    // command.
    bool pstSourceChecked(core::ErrorTrap& trap);
    void setAllChecked(bool checked, const QString& procedure);
    void message(const QString& text, platform::MessageIcon icon);

    core::AppContext& ctx_;
    MailWindow& window_;
    ApplicationFactory factory_;
    bool collecting_ = false;
};

} // namespace pendrel::outlook
