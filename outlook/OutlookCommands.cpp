/*
 * Runs the main window's mail-list commands against a MailWindow. Get Emails and Find check the
 * chosen source, clear the list and start getAllEmailOutlook. That run creates the application
 * through the factory, records its version in the shared MailListState and hands each store root
 * to a fresh MailWalk. Find differs only in setting FilterActive first, which the run clears when
 * it ends. The collecting_ flag is held by a RunGuard for a run's whole length, so both commands
 * and a nested run return at once while a walk lets window events run.
 */
#include "outlook/OutlookCommands.h"

#include "core/CheckAll.h"
#include "core/ErrorTrap.h"
#include "core/ObjectUse.h"
#include "outlook/MailClient.h"
#include "outlook/MailWalk.h"
#include "platform/Failure.h"
#include "platform/Files.h"

#include <QFileInfo>

namespace pendrel::outlook {

using core::Closing;
using core::ErrorTrap;
using core::use;
using platform::MessageIcon;

namespace {

// Marks a run as going on for as long as it lasts.
class RunGuard {
public:
    explicit RunGuard(bool& flag) : flag_(flag) { flag_ = true; }
    // Clears the flag on every way out of the run, an exception included, so a failed run never
    // blocks later collection commands.
    ~RunGuard() { flag_ = false; }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    bool& flag_;
};

// The root folder of the open store kept in the file at path, if one is.
std::shared_ptr<Folder> openStoreRoot(Namespace& session, const QString& path) {
    // QFileInfo gives an empty canonical path for a file that does not exist, so such a path
    // matches no store.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return nullptr;
    auto folders = session.Folders();
    const int n = use(folders).count();
    for (int i = 1; i <= n; ++i) {
        auto root = use(folders).Item(i);
        // Paths are compared in canonical form, so a relative path, or one reached through a link,
        // still finds the open store; folders without a store file are passed over.
        const QString storeFile = use(root).storeFilePath();
        if (!storeFile.isEmpty() && QFileInfo(storeFile).canonicalFilePath() == file)
            return root;
    }
    return nullptr;
}

} // namespace

OutlookCommands::OutlookCommands(core::AppContext& ctx, MailWindow& window,
                                 ApplicationFactory factory)
    : ctx_(ctx), window_(window), factory_(std::move(factory)) {}

void OutlookCommands::message(const QString& text, MessageIcon icon) {
    // No title, and only an OK button.
    ctx_.ui.messageBox({text, QString(), icon, platform::MessageButtons::Ok},
                       window_.dialogOwner());
}

bool OutlookCommands::pstSourceChecked(ErrorTrap& trap) {
    // Input of blanks only counts as none.
    if (trap.test(102, [&] { return window_.pstPath().trimmed().isEmpty(); })) {
        trap.step(104, [&] {
            message(QStringLiteral("You forgot to input PST File."), MessageIcon::Warning);
        });
        return false;
    }
    // The path goes to findFiles as typed; an empty result means nothing matched it.
    if (trap.test(106, [&] { return platform::findFiles(window_.pstPath()).isEmpty(); })) {
        trap.step(108,
                  [&] { message(QStringLiteral("PST File not found."), MessageIcon::Warning); });
        return false;
    }
    return true;
}

void OutlookCommands::PushButton1_Click() {
    if (collecting_)
        return;
    ErrorTrap trap{ctx_.errors,
                   {QStringLiteral("Form1"), QStringLiteral("PushButton1_Click"), Closing::Plain}};
    // With neither source option selected, no check runs, yet the list is still cleared and the
    // run started; that run then walks no store.
    if (trap.test(100, [&] { return window_.pstSourceSelected(); })) {
        if (!pstSourceChecked(trap))
            return;
    } else if (trap.test(110, [&] { return window_.profileSourceSelected(); })) {
        if (trap.test(112, [&] { return !IsOutlookAvailable(factory_); })) {
            trap.step(114, [&] {
                message(
                    QStringLiteral("MS Outlook does not appear to be installed on this computer."),
                    MessageIcon::None);
            });
            return;
        }
        QString client;
        trap.step(116, [&] { client = GetDefaultMailClient(ctx_.registry); });
        // Any default client other than exactly "Outlook", an empty result included, ends the
        // command.
        if (!trap.test(118, [&] { return client == QStringLiteral("Outlook"); })) {
            trap.step(120, [&] {
                message(QStringLiteral("It appears that you only have Outlook Express installed."),
                        MessageIcon::None);
            });
            return;
        }
    }
    // The list is emptied and redrawn before the run, so rows of an earlier run do not mix with
    // the new ones.
    trap.step(124, [&] { window_.mailList().clear(); });
    trap.step(126, [&] { window_.redrawMailList(); });
    trap.step(128, [&] { getAllEmailOutlook(); });
}

void OutlookCommands::PushButton2_Click() {
    if (collecting_)
        return;
    ErrorTrap trap{ctx_.errors,
                   {QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"), Closing::Plain}};
    if (trap.test(100, [&] { return window_.pstSourceSelected(); })) {
        if (!pstSourceChecked(trap))
            return;
    }
    trap.step(110, [&] { window_.mailList().clear(); });
    trap.step(112, [&] { window_.redrawMailList(); });
    // Set only after the checks pass and just before the run; the walk reads it for each item, and
    // getAllEmailOutlook clears it when it ends.
    trap.step(114, [&] { window_.mailState().FilterActive = true; });
    trap.step(116, [&] { getAllEmailOutlook(); });
}

void OutlookCommands::GetMailItems(qint16 pLevel, Folder* pFld, bool Recursive) {
    // A new walk for each folder, sharing the window's list and state. The filter text is fetched
    // through the lambda each time an item is tested, so it follows the box's current text while
    // events run.
    MailWalk walk(
        window_.mailList(), window_.mailState(), [this] { return window_.filterText(); },
        ctx_.events);
    walk.GetMailItems(pLevel, pFld, Recursive);
}

void OutlookCommands::getAllEmailOutlook() {
    if (collecting_)
        return;
    // From here until the method returns, every other collection command refuses to start.
    RunGuard running(collecting_);
    ErrorTrap trap{ctx_.errors,
                   {QStringLiteral("Form1"), QStringLiteral("getAllEmailOutlook"), Closing::Plain}};
    MailListState& state = window_.mailState();
    std::shared_ptr<Application> application;
    std::shared_ptr<Namespace> session;

    trap.step(100, [&] { window_.pointer().set(platform::MousePointer::Hourglass); });
    trap.step(102, [&] { application = createObject(factory_, kOutlookProgId); });
    // Read before any walk, because the walk uses it to decide whether sender addresses are read.
    trap.step(104, [&] { state.OutlookVersion = majorVersion(use(application).Version()); });
    trap.step(106, [&] { session = use(application).GetNamespace(QStringLiteral("MAPI")); });
    if (trap.test(108, [&] { return window_.profileSourceSelected(); })) {
        int n = 0;
        // The store count is taken once; each pass fetches the folder collection again and takes
        // item i, counted from 1.
        trap.step(110, [&] { n = use(use(session).Folders()).count(); });
        for (int i = 1; i <= n; ++i) {
            trap.step(112, [&] { ctx_.events.processPendingEvents(); });
            std::shared_ptr<Folder> root;
            trap.step(114, [&] { root = use(use(session).Folders()).Item(i); });
            // Set before the walk, because every row it adds copies RootName into its first
            // column.
            trap.step(116, [&] { state.RootName = use(root).name(); });
            trap.step(118, [&] { GetMailItems(1, root.get(), true); });
        }
    } else if (trap.test(122, [&] { return window_.pstSourceSelected(); })) {
        // The file's store is the folder the attach adds at the end. A file that
        // is a store of the profile already adds nothing: its mail is collected
        // from the store that is open, which stays attached. When the attach
        // added none for another reason, the last folder belongs to another
        // store: it is neither walked nor detached.
        bool attached = false;
        std::shared_ptr<Folder> openAlready;
        trap.step(124, [&] {
            auto folders = use(session).Folders();
            const int before = use(folders).count();
            use(session).AddStore(window_.pstPath());
            // The store counts as attached by this run only when the count of top-level folders
            // grew by exactly one.
            attached = use(use(session).Folders()).count() == before + 1;
            if (attached)
                return;
            // Otherwise the file is looked up among the open stores by path; when none matches,
            // the step throws and no PST is walked.
            openAlready = openStoreRoot(use(session), window_.pstPath());
            if (!openAlready)
                throw Failure(QStringLiteral("The file is open in Outlook already: ") +
                              window_.pstPath());
        });
        if (attached || openAlready || !session) {
            std::shared_ptr<Folder> root = openAlready;
            if (!openAlready)
                trap.step(126, [&] { root = use(use(session).Folders()).GetLast(); });
            trap.step(128, [&] { state.RootName = use(root).name(); });
            trap.step(130, [&] { GetMailItems(1, root.get(), true); });
            // Only a store that this run attached is removed; an open store found by path stays in
            // the profile.
            if (!openAlready)
                trap.step(132, [&] { use(session).RemoveStore(use(root)); });
        }
    }
    // The session is released before the application that made it; then the pointer and the filter
    // are reset and Done is shown, whichever branch ran.
    trap.step(134, [&] { session.reset(); });
    trap.step(136, [&] { application.reset(); });
    trap.step(138, [&] { window_.pointer().set(platform::MousePointer::Default); });
    trap.step(140, [&] { state.FilterActive = false; });
    trap.step(142, [&] {
        ctx_.ui.messageBox({QStringLiteral("Done."), QStringLiteral("Done"),
                            MessageIcon::Information, platform::MessageButtons::Ok},
                           window_.dialogOwner());
    });
}

void OutlookCommands::setAllChecked(bool checked, const QString& procedure) {
    // The trap carries the calling command's name, given by procedure.
    ErrorTrap trap{ctx_.errors, {QStringLiteral("Form1"), procedure, Closing::Screenshot}};
    core::CheckAllRows(trap, window_.mailList(), checked);
}

void OutlookCommands::PushButton5_Click() {
    setAllChecked(true, QStringLiteral("PushButton5_Click"));
}
void OutlookCommands::PushButton6_Click() {
    setAllChecked(false, QStringLiteral("PushButton6_Click"));
}

void OutlookCommands::PushButton8_Click() {
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form1"), QStringLiteral("PushButton8_Click"), Closing::Screenshot}};
    platform::CommonDialog& dialog = window_.fileDialog();
    // Cleared first, so a name still empty after the dialog means none was chosen, and the PST
    // path then keeps its value.
    trap.step(100, [&] { dialog.FileName.clear(); });
    trap.step(102, [&] { dialog.DialogTitle = QStringLiteral("Select PST File"); });
    trap.step(104, [&] { dialog.Filter = QStringLiteral("All PST Files (*.pst)|*.pst|"); });
    trap.step(106, [&] { dialog.ShowOpen(window_.dialogOwner()); });
    if (trap.test(108, [&] { return !dialog.FileName.isEmpty(); }))
        trap.step(110, [&] { window_.setPstPath(dialog.FileName); });
}

} // namespace pendrel::outlook
