#include "express/ExpressCommands.h"

#include "core/CheckAll.h"
#include "core/ErrorTrap.h"
#include "core/MainHelpers.h"
#include "core/RunAndWait.h"
#include "core/ShortPath.h"
#include "express/EmlHeaders.h"
#include "express/Express1.h"
#include "express/MessageCopies.h"
#include "platform/Failure.h"
#include "platform/Files.h"

#include <QDir>

namespace pendrel::express {

using core::Closing;
using core::ErrorTrap;

QString converterCommandLine(const QString& converter, const QString& dbxFile,
                             const QString& outputFolder) {
    const QChar quote(34);
    for (const QString* part : {&converter, &dbxFile, &outputFolder})
        if (part->contains(quote))
            throw Failure(QStringLiteral("The converter cannot be given this path, as it holds a "
                                         "double quote: %1")
                              .arg(*part));
    return quote + core::GetShortPath(converter) + quote + QLatin1Char(' ') + quote +
           core::GetShortPath(dbxFile) + quote + QLatin1Char(' ') + quote + outputFolder + quote;
}

QString converterFailureReason(int exitCode, const QString& errorOutput) {
    const QStringList lines = errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->trimmed().isEmpty())
            return line->trimmed();
    return QStringLiteral("The converter ended with exit code %1.").arg(exitCode);
}

QStringList pickedDbxPaths(const QString& dialogFileName) {
    const QStringList parts = dialogFileName.split(QChar(0));
    if (parts.size() == 1)
        return parts;
    QStringList paths;
    const QString& folder = parts[0];
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString path = folder + QLatin1Char('/') + parts[i];
        path.replace(QStringLiteral(":\\\\"), QStringLiteral(":\\"));
        // The root folder already ends in "/": keep one separator.
        if (folder.endsWith(QLatin1Char('/')))
            path.remove(folder.size(), 1);
        paths << path;
    }
    return paths;
}

void ExpressCommands::PushButton14_Click() {
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form2"), QStringLiteral("PushButton14_Click"), Closing::Screenshot}};
    QStringList& found = window_.dbxPathList();
    trap.step(100, [&] { found.clear(); });
    // The user's profile folder is the home folder on this platform.
    trap.step(102, [&] { SearchIdentities(ctx_, QDir::homePath(), found); });
    for (const QString& path : found)
        trap.step(104, [&] { window_.dbxList().add(path); });
}

void ExpressCommands::PushButton1_Click() {
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form2"), QStringLiteral("PushButton1_Click"), Closing::Screenshot}};
    platform::CommonDialog& dialog = window_.fileDialog();
    trap.step(100, [&] {
        dialog.FileName.clear();
        dialog.MaxFileSize = 30000;
    });
    trap.step(102, [&] { dialog.Flags = 0x280201; });
    trap.step(104, [&] {
        dialog.DialogTitle =
            QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
    });
    trap.step(106, [&] { dialog.Filter = QStringLiteral("DBX Files (*.dbx)|*.dbx|"); });
    trap.step(108, [&] { dialog.ShowOpen(window_.dialogOwner()); });
    QString picked;
    trap.step(110, [&] { picked = dialog.FileName; });
    if (picked.isEmpty())
        return;
    QStringList paths;
    trap.step(112, [&] { paths = pickedDbxPaths(picked); });
    for (const QString& path : paths)
        trap.step(114, [&] { window_.dbxList().add(path); });
}

void ExpressCommands::PushButton2_Click() {
    // The command lets window events run while the converter works: a second
    // click then would delete the files the first is listing.
    if (extract_.isRunning())
        return;
    const core::RunningCommand::Run run(extract_);
    const auto stopped = [this] { return extract_.stopRequested(); };
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form2"), QStringLiteral("PushButton2_Click"), Closing::Screenshot}};
    const QString folder = ctx_.workFolder;
    const QString emlPattern = folder + QStringLiteral("/*.eml");
    core::CheckList& files = window_.dbxList();
    core::CheckList& messages = window_.messageList();
    QStringList& names = window_.emlFileNames();
    QString converter;
    trap.step(100, [&] { converter = ctx_.programFile(QStringLiteral("DBXToEML")); });
    trap.step(102, [&] { window_.pointer().set(platform::MousePointer::Hourglass); });
    if (trap.test(104, [&] { return !platform::findFiles(emlPattern).isEmpty(); }))
        trap.step(106, [&] { core::DeleteFilesQuietly(emlPattern); });
    trap.step(108, [&] { names.clear(); });
    trap.step(110, [&] { messages.clear(); });
    int n = 0;
    trap.step(112, [&] { n = files.count(); });
    claimMessageCopies(ctx_);
    for (int i = 1; i <= n && !stopped(); ++i) {
        trap.step(114, [&] { ctx_.events.processPendingEvents(); });
        if (stopped() || !trap.test(116, [&] { return files.checked(i); }))
            continue;
        // A file the converter cannot be told about is reported and left out, so
        // that no other file is converted in its place.
        QString commandLine;
        trap.step(118,
                  [&] { commandLine = converterCommandLine(converter, files.text(i), folder); });
        if (commandLine.isEmpty())
            continue;
        trap.step(120, [&] {
            QString errorOutput;
            const int code = core::RunAndWait(ctx_.starter, ctx_.clock, ctx_.events, commandLine, 0,
                                              &errorOutput, stopped);
            // A converter that could not start has written nothing, which the empty
            // list shows; one that ran and failed says what it lost. One that was
            // stopped for the closing window failed at nobody's fault.
            if (code > 0 && !stopped())
                throw Failure(converterFailureReason(code, errorOutput), code);
        });
        if (stopped())
            break;
        // The folder holds the messages of every file converted so far: reading it
        // whole into emptied lists lists each message once.
        trap.step(122, [&] {
            messages.clear();
            names.clear();
        });
        trap.step(124, [&] { ParseEMLFiles(ctx_, folder, messages, names); });
    }
    trap.step(126, [&] { window_.pointer().set(platform::MousePointer::Default); });
    if (stopped()) {
        // The window has closed and run its clean-up meanwhile: the messages
        // written since are deleted here, and there is no window to say "Done." over.
        deleteMessageCopies(folder);
        releaseMessageCopies(ctx_);
        return;
    }
    trap.step(128, [&] {
        ctx_.ui.messageBox({QStringLiteral("Done."), QString(), platform::MessageIcon::None,
                            platform::MessageButtons::Ok},
                           window_.dialogOwner());
    });
}

void ExpressCommands::Form_QueryUnload() {
    const QString emlPattern = ctx_.workFolder + QStringLiteral("/*.eml");
    ctx_.events.processPendingEvents();
    ctx_.events.processPendingEvents();
    if (!platform::findFiles(emlPattern).isEmpty())
        core::DeleteFilesQuietly(emlPattern);
    ctx_.events.processPendingEvents();
    ctx_.events.processPendingEvents();
    // A conversion still going deletes what it writes when it ends.
    if (!extract_.isRunning())
        releaseMessageCopies(ctx_);
}

void ExpressCommands::setAllChecked(core::CheckList& list, bool checked, const QString& procedure) {
    ErrorTrap trap{ctx_.errors, {QStringLiteral("Form2"), procedure, Closing::Screenshot}};
    core::CheckAllRows(trap, list, checked);
}

void ExpressCommands::PushButton5_Click() {
    setAllChecked(window_.dbxList(), true, QStringLiteral("PushButton5_Click"));
}
void ExpressCommands::PushButton3_Click() {
    setAllChecked(window_.dbxList(), false, QStringLiteral("PushButton3_Click"));
}
void ExpressCommands::PushButton4_Click() {
    setAllChecked(window_.messageList(), true, QStringLiteral("PushButton4_Click"));
}
void ExpressCommands::PushButton6_Click() {
    setAllChecked(window_.messageList(), false, QStringLiteral("PushButton6_Click"));
}

} // namespace pendrel::express
