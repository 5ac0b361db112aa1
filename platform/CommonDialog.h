#pragma once
// The open-file dialog object as the windows use it: properties set before
// ShowOpen, the picked name read from FileName afterwards.
//
// FileName takes the form of the original dialog: one full path when one file was
// picked; with several, the folder followed by the file names, each separated by a
// zero character, so that callers split it as they always have.
#include "platform/UserInterface.h"

namespace pendrel::platform {

class CommonDialog {
public:
    // Flag that allows several files to be picked.
    static constexpr long AllowMultiselect = 0x200;
    // The error the dialog raises when the picked names do not fit into FileName.
    static constexpr long BufferTooSmallError = 20476;

    explicit CommonDialog(UserInterface& ui) : ui_(ui) {}

    QString FileName;
    QString DialogTitle;
    QString Filter;
    long Flags = 0;
    int MaxFileSize = 260;
    QString InitDir;

    // Shows the dialog modally over owner. A cancel leaves FileName empty. Raises a
    // Failure when the names picked do not fit into MaxFileSize characters.
    void ShowOpen(QWidget* owner);

private:
    UserInterface& ui_;
};

// What the dialog stores in FileName for these picked paths (see above).
QString commonDialogFileName(const QStringList& pickedPaths);

} // namespace pendrel::platform
