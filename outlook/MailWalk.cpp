#include "outlook/MailWalk.h"

#include "core/ErrorTrap.h"
#include "core/ObjectUse.h"
#include "outlook/DateText.h"
#include "outlook/FindText.h"
#include "platform/Failure.h"

#include <limits>

namespace pendrel::outlook {

using core::ErrorTrap;
using core::use;

namespace {

// Folders never walked below: their subfolders are not mail stores.
bool isWalkedBelow(const QString& name) {
    return name != QStringLiteral("Internet Newsgroups") &&
           name != QStringLiteral("All Public Folders");
}

} // namespace

MailWalk::MailWalk(core::CheckList& list, MailListState& state, std::function<QString()> filterText,
                   platform::EventPump& events)
    : list_(list), state_(state), filterText_(std::move(filterText)), events_(events) {}

void MailWalk::GetMailItems(qint16 pLevel, Folder* pFld, bool /*Recursive*/) {
    ErrorTrap trap = ErrorTrap::silent();
    if (!trap.test(100, [&] { return isWalkedBelow(use(pFld).name()); }))
        return;

    std::shared_ptr<FolderCollection> subfolders;
    int n = 0;
    trap.step(102, [&] {
        subfolders = use(pFld).Folders();
        const int count = use(subfolders).count();
        // A count that does not fit the walk's counter cannot be taken.
        if (count > std::numeric_limits<qint16>::max())
            throw Failure(QStringLiteral("Overflow"), 6);
        n = count;
    });
    for (int i = 1; i <= n; ++i) {
        trap.step(104, [&] { events_.processPendingEvents(); });
        std::shared_ptr<Folder> subfolder;
        trap.step(106, [&] { subfolder = use(subfolders).Item(i); });
        if (pLevel == 1)
            trap.step(108, [&] { state_.FolderName = use(subfolder).name(); });
        trap.step(110, [&] { GetMailItems(2, subfolder.get(), true); });
        trap.step(112, [&] { walkItems(use(subfolder)); });
    }
}

void MailWalk::walkItems(Folder& subfolder) {
    ErrorTrap trap = ErrorTrap::silent();
    std::shared_ptr<ItemCollection> items;
    int m = 0;
    trap.step(114, [&] {
        items = subfolder.Items();
        m = use(items).count();
    });
    for (int j = 1; j <= m; ++j) {
        trap.step(116, [&] { events_.processPendingEvents(); });
        std::shared_ptr<Item> item;
        trap.step(118, [&] { item = use(items).Item(j); });
        // An item whose class cannot be read counts as a mail item.
        if (!trap.test(120, [&] { return use(item).Class() == olMail; }))
            continue;
        if (!state_.FilterActive) {
            trap.step(122, [&] { addRow(use(item), subfolder); });
            continue;
        }
        // An item that cannot be tested is listed.
        if (trap.test(124, [&] { return matchesFilter(use(item)); }))
            trap.step(126, [&] { addRow(use(item), subfolder); });
    }
}

bool MailWalk::matchesFilter(Item& item) {
    ErrorTrap trap = ErrorTrap::silent();
    QString address;
    if (state_.OutlookVersion > 9)
        trap.step(128, [&] { address = item.SenderEmailAddress(); });
    // All four are read for every tested item, as the walk always has.
    return holdsFindText(filterText_(),
                         {item.Body(), item.SenderName(), address, item.ReceivedTime()});
}

void MailWalk::addRow(Item& item, Folder& subfolder) {
    ErrorTrap trap = ErrorTrap::silent();
    // A value that cannot be read leaves its column empty.
    QStringList cells(8);
    cells[0] = state_.RootName;
    cells[1] = state_.FolderName;
    trap.step(130, [&] {
        const QString name = subfolder.name();
        if (name != state_.FolderName)
            cells[2] = name;
    });
    trap.step(132, [&] { cells[3] = generalDateText(item.ReceivedTime()); });
    trap.step(134, [&] { cells[4] = item.SenderName(); });
    if (state_.OutlookVersion >= 10) {
        // When the type cannot be read, the address is read anyway.
        if (trap.test(136, [&] { return item.SenderEmailType() == QStringLiteral("SMTP"); }))
            trap.step(138, [&] { cells[5] = item.SenderEmailAddress(); });
    }
    trap.step(140, [&] { cells[6] = item.subject(); });
    trap.step(142, [&] { cells[7] = item.EntryID(); });
    list_.add(cells);
}

} // namespace pendrel::outlook
