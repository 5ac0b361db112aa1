#pragma once
// The main window's state that the collection commands share: which store and
// top-level folder the walk is in, whether a Find is running, and the major
// version of the Outlook in use.
#include <QString>

namespace pendrel::outlook {

struct MailListState {
    QString RootName;
    QString FolderName;
    bool FilterActive = false;
    qint16 OutlookVersion = 0;
};

} // namespace pendrel::outlook
