/*
 * Lets the user pick a folder and writes it into the folder field with a final "/". Each action is
 * a numbered step or test of an ErrorTrap, which is set up with the caller's object and procedure
 * names.
 */
#include "app/OutputFolderChoice.h"

#include "core/ErrorTrap.h"
#include "core/FolderPicker.h"

#include <QLineEdit>

namespace pendrel::app {

void chooseOutputFolder(core::AppContext& ctx, QWidget& window, QLineEdit& folderField,
                        const QString& object, const QString& procedure) {
    core::ErrorTrap trap{ctx.errors, {object, procedure, core::Closing::Screenshot}};
    QString folder;
    trap.step(100, [&] {
        folder = core::BrowseForFolder(ctx.ui, &window, QStringLiteral("Please select folder:"),
                                       folderField.text());
    });
    // An empty result leaves the field as it was.
    if (trap.test(102, [&] { return folder.isEmpty(); }))
        return;
    if (trap.test(104, [&] { return !folder.endsWith(QLatin1Char('/')); }))
        trap.step(106, [&] { folderField.setText(folder + QLatin1Char('/')); });
    else
        trap.step(108, [&] { folderField.setText(folder); });
}

} // namespace pendrel::app
