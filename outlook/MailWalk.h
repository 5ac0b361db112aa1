#pragma once
// The folder walk that fills the main window's mail list: below one folder, the
// mail items of every subfolder, a subfolder's own subfolders before its items,
// one row each (or, while a Find runs, only the items in which the filter text
// occurs). The walk never reports: a step that fails is skipped.
#include "core/CheckList.h"
#include "outlook/Automation.h"
#include "outlook/MailListState.h"
#include "platform/Clock.h"

#include <functional>

namespace pendrel::outlook {

// The object class of a mail item.
inline constexpr int olMail = 43;

class MailWalk {
public:
    MailWalk(core::CheckList& list, MailListState& state, std::function<QString()> filterText,
             platform::EventPump& events);

    // pLevel 1: a store's root folder; 2: any folder below one. Recursive is
    // passed as true by every caller and not consulted.
    void GetMailItems(qint16 pLevel, Folder* pFld, bool Recursive);

private:
    void walkItems(Folder& subfolder);
    bool matchesFilter(Item& item);
    void addRow(Item& item, Folder& subfolder);

    core::CheckList& list_;
    MailListState& state_;
    std::function<QString()> filterText_;
    platform::EventPump& events_;
};

} // namespace pendrel::outlook
