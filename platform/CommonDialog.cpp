/*
 * Builds the dialog's FileName from the paths the user interface returns, and raises a Failure
 * with BufferTooSmallError when the result exceeds MaxFileSize characters.
 */
#include "platform/CommonDialog.h"

#include "platform/Failure.h"

#include <QFileInfo>

namespace pendrel::platform {

QString commonDialogFileName(const QStringList& pickedPaths) {
    if (pickedPaths.isEmpty())
        return {};
    if (pickedPaths.size() == 1)
        return pickedPaths.front();
    // Several files are always picked in one folder.
    QString folder = QFileInfo(pickedPaths.front()).absolutePath();
    QString result = folder;
    for (const QString& path : pickedPaths) {
        // For /d/a.eml and /d/b.eml the result is "/d", zero, "a.eml", zero, "b.eml", so no zero
        // trails.
        result += QChar(0);
        result += QFileInfo(path).fileName();
    }
    return result;
}

void CommonDialog::ShowOpen(QWidget* owner) {
    const OpenFileRequest request{FileName, DialogTitle, Filter, Flags, InitDir};
    const QString picked = commonDialogFileName(ui_.openFiles(request, owner));
    if (picked.size() > MaxFileSize) {
        // FileName is emptied before the throw, so a trap that goes on finds no stale name.
        FileName.clear();
        throw Failure(QStringLiteral("The FileName buffer is too small to store the selected "
                                     "file name(s)"),
                      BufferTooSmallError);
    }
    FileName = picked;
}

} // namespace pendrel::platform
