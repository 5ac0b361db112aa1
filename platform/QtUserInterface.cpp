/*
 * Shows the interface's message boxes and file and folder dialogs with Qt. It translates the
 * interface's icon, button and result enums to Qt's and back. Filter strings in
 * "description|patterns|description|patterns" form become Qt name filters for both the open and
 * the save dialogs.
 */
#include "platform/UserInterface.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace pendrel::platform {

namespace {

// MessageIcon::None and any value outside the enum give no icon.
QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A value outside the enum falls back to a lone Ok button.
QMessageBox::StandardButtons toQt(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Ok, and any code not listed (for example one from a box closed without a listed button), count
// as Ok.
MessageResult fromQt(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Abort:
        return MessageResult::Abort;
    case QMessageBox::Retry:
        return MessageResult::Retry;
    case QMessageBox::Ignore:
        return MessageResult::Ignore;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        return MessageResult::Ok;
    }
}

} // namespace

// The parts are read in pairs, and a trailing unpaired part is ignored. An empty filter splits
// into one part and yields no filters. Patterns separated by ';' become space-separated and are
// appended in parentheses unless the description already shows them. For example, "Text
// (*.txt)|*.txt|All|*.*;*" gives "Text (*.txt)" and "All (*.* *)".
QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QStringLiteral("(") + patterns + QLatin1Char(')');
        if (parts[i].contains(shown))
            result << parts[i];
        else
            result << parts[i] + QLatin1Char(' ') + shown;
    }
    return result;
}

MessageResult QtUserInterface::messageBox(const MessageBoxRequest& request, QWidget* owner) {
    // An empty title shows the application title instead.
    QMessageBox box(toQt(request.icon), request.title.isEmpty() ? kApplicationTitle : request.title,
                    request.text, toQt(request.buttons), owner);
    return fromQt(box.exec());
}

QStringList QtUserInterface::openFiles(const OpenFileRequest& request, QWidget* owner) {
    QFileDialog dialog(owner, request.title, request.initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    constexpr long allowMultiSelect = 0x200;
    // The multi-select bit of the request's flags decides whether several existing files may be
    // chosen.
    dialog.setFileMode((request.flags & allowMultiSelect) ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(request.filter);
    // With no filters the dialog keeps Qt's own default filter.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // A cancelled dialog yields an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtUserInterface::browseForFolder(QWidget* owner, const QString& title,
                                         const QString& initialFolder) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, initialFolder);
    // A trailing slash is dropped except on the root "/": "/home/u/" becomes "/home/u".
    if (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        return chosen.chopped(1);
    return chosen;
}

void QtUserInterface::showModal(QDialog& dialog) {
    dialog.exec();
}

QString QtUserInterface::saveFileName(const QString& title, const QString& initialPath,
                                      const QString& filter, QWidget* owner) {
    // Qt separates name filters with ";;". A cancelled dialog yields an empty string.
    return QFileDialog::getSaveFileName(owner, title, initialPath,
                                        qtNameFilters(filter).join(QStringLiteral(";;")));
}

} // namespace pendrel::platform
