#pragma once
// The maildir layout: a mail folder is a folder holding "cur" (messages seen),
// "new" (messages not yet seen) and "tmp" (deliveries still being written),
// one message per file. In the maildir++ layout the subfolders sit inside the
// top maildir as maildirs named ".Sub.Folder", for the folder Folder below Sub.
#include <QString>

namespace pendrel::readers::maildir {

// Whether the folder is a maildir: it holds "cur" and "new".
bool isMaildir(const QString& folder);

// The mail folder a maildir++ subfolder's name stands for, "/"-separated
// ("Sub/Folder" for ".Sub.Folder"); empty when the name is not one.
QString subfolderPath(const QString& name);

} // namespace pendrel::readers::maildir
