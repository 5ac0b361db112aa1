#pragma once
// The modal parts of the user interface: message boxes, the open-file dialog, the
// folder picker and modal windows. Windows and procedures reach them only through
// this interface, so a test answers them from a script and nothing ever blocks.
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace pendrel::platform {

// The title a box shows when its caller gives none.
inline const QString kApplicationTitle = QStringLiteral("Pendrel");

enum class MessageIcon { None, Critical, Question, Warning, Information };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
// Numbered as the answers of the original message box, so stored comparisons keep working.
enum class MessageResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    QString text;
    QString title; // empty: the application title
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

struct OpenFileRequest {
    QString fileName;      // initial file name
    QString title;         // dialog title
    QString filter;        // "Description|pattern|Description|pattern|"
    long flags = 0;        // the open-file flags (0x200: several files may be picked)
    QString initialFolder; // empty: the platform's choice
};

class UserInterface {
public:
    virtual ~UserInterface() = default;

    virtual MessageResult messageBox(const MessageBoxRequest& request,
                                     QWidget* owner = nullptr) = 0;
    // Full paths of the picked files, in the order the dialog gives them; empty when cancelled.
    virtual QStringList openFiles(const OpenFileRequest& request, QWidget* owner) = 0;
    // The picked folder's path without a final "/" (the root stays "/"); "" when
    // cancelled. The picker opens at initialFolder (empty: the platform's choice).
    virtual QString browseForFolder(QWidget* owner, const QString& title,
                                    const QString& initialFolder) = 0;
    // Shows the dialog modally and returns when it is closed.
    virtual void showModal(QDialog& dialog) = 0;
    // A save dialog starting from initialPath; the chosen path, or "" when cancelled.
    virtual QString saveFileName(const QString& title, const QString& initialPath,
                                 const QString& filter, QWidget* owner) = 0;
};

// The real services, on Qt's dialogs.
class QtUserInterface final : public UserInterface {
public:
    MessageResult messageBox(const MessageBoxRequest& request, QWidget* owner) override;
    QStringList openFiles(const OpenFileRequest& request, QWidget* owner) override;
    QString browseForFolder(QWidget* owner, const QString& title,
                            const QString& initialFolder) override;
    void showModal(QDialog& dialog) override;
    QString saveFileName(const QString& title, const QString& initialPath, const QString& filter,
                         QWidget* owner) override;
};

// "DBX Files|*.dbx|" -> "DBX Files (*.dbx)" entries for Qt's dialogs; a description
// that shows its patterns already ("DBX Files (*.dbx)|*.dbx|") is kept as it is.
QStringList qtNameFilters(const QString& filter);

} // namespace pendrel::platform
