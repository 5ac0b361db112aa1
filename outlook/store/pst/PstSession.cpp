/*
 * Builds the session layer: PstApplication hands out one PstNamespace for the MAPI type, and that
 * namespace opens every .pst file in the profile folder the first time any of its members is used.
 * The namespace's stores_ vector is the list of open stores: AddStore appends to it, RemoveStore
 * closes and erases, and PstRootFolders reads it again on each call. Stores added through AddStore
 * are also given to the shared AttachedFiles object, which GetItemFromID asks to reopen a store
 * when no open store has the key of an entry ID.
 */
#include "outlook/store/pst/PstSession.h"

#include "outlook/Errors.h"
#include "outlook/store/EntryId.h"
#include "outlook/store/PstOutlook.h"
#include "outlook/store/pst/PstFolder.h"
#include "outlook/store/pst/PstItem.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>

namespace pendrel::outlook::pst {

QStringList profileStoreFiles(const QString& profileFolder) {
    const QDir folder(profileFolder);
    QStringList files;
    const auto entries = folder.entryInfoList(
        {QStringLiteral("*.pst")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        files << entry.absoluteFilePath();
    return files;
}

PstNamespace::PstNamespace(QString profileFolder, std::shared_ptr<mail::ItemPrintService> printing,
                           std::shared_ptr<AttachedFiles> attached)
    : profileFolder_(std::move(profileFolder)), printing_(std::move(printing)),
      attached_(std::move(attached)) {}

std::shared_ptr<Store> PstNamespace::openStore(const QString& path) {
    auto store = Store::open(path);
    // Every store the namespace opens gets its print service, so the store's items can print.
    store->setPrintService(printing_);
    return store;
}

void PstNamespace::logOn() {
    if (loggedOn_)
        return;
    // Set before the scan, so log-on runs once even when some files fail to open.
    loggedOn_ = true;
    for (const QString& path : profileStoreFiles(profileFolder_)) {
        // A profile file that cannot be opened is left out of the session, as a
        // store that is unavailable at log-on is; the others are still shown.
        try {
            auto store = openStore(path);
            // A file whose Store::path() equals that of a store already open is opened but not
            // kept.
            const bool known = std::any_of(stores_.begin(), stores_.end(), [&](const auto& open) {
                return open->path() == store->path();
            });
            if (!known)
                stores_.push_back(std::move(store));
        } catch (const Failure& failure) {
            qWarning("Outlook profile: %s", qUtf8Printable(failure.description()));
        }
    }
}

const std::vector<std::shared_ptr<Store>>& PstNamespace::stores() {
    logOn();
    return stores_;
}

std::shared_ptr<FolderCollection> PstNamespace::Folders() {
    logOn();
    // shared_from_this needs the namespace to be owned by a shared_ptr, as GetNamespace makes it.
    return std::make_shared<PstRootFolders>(shared_from_this());
}

void PstNamespace::AddStore(const QString& path) {
    logOn();
    // canonicalFilePath is empty for a file that does not exist; the duplicate check is then
    // skipped and openStore reports the missing file.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) {
        for (const auto& store : stores_) {
            if (store->path() == canonical)
                return; // open already: nothing is added
        }
    }
    auto store = openStore(path);
    // Only stores added here are remembered, not those found at log-on.
    attached_->remember(*store);
    stores_.push_back(std::move(store));
}

void PstNamespace::RemoveStore(Folder& rootFolder) {
    logOn();
    // Only a PstFolder with root set names a store; a subfolder or a folder of another
    // implementation is rejected.
    auto* folder = dynamic_cast<PstFolder*>(&rootFolder);
    if (folder == nullptr || !folder->isRoot())
        throw Failure(QStringLiteral("The folder is not the root folder of a store, so its store "
                                     "cannot be removed."),
                      errors::kInvalidArgument);
    // Compared by shared_ptr identity, so the root folder of a store that was removed is not
    // found.
    const auto found = std::find(stores_.begin(), stores_.end(), folder->store());
    if (found == stores_.end())
        throw Failure(
            QStringLiteral("The store %1 is not open.").arg(folder->store()->displayName()),
            errors::kNotFound);
    (*found)->close();
    stores_.erase(found);
}

std::shared_ptr<Item> PstNamespace::GetItemFromID(const QString& entryId) {
    logOn();
    // Surrounding whitespace is dropped before parsing, while the error text shows the ID as it
    // was given.
    const auto id = parseEntryId(entryId.trimmed());
    const Failure notFound(
        QStringLiteral("Could not open the item: no open store holds an item with the entry "
                       "ID \"%1\".")
            .arg(entryId),
        errors::kNotFound);
    // An ID that does not parse, or whose node is not of the normal-message kind, is reported as
    // not found rather than as a bad argument.
    if (!id || (id->node & kNodeKindMask) != kNormalMessageNode)
        throw notFound;
    std::shared_ptr<Store> store;
    for (const auto& open : stores_) {
        if (open->key() == id->storeKey) {
            store = open;
            break;
        }
    }
    // A file attached earlier and detached since is reopened for the fetch.
    if (!store)
        store = attached_->reopen(id->storeKey);
    if (!store)
        throw notFound;
    auto message = store->file().itemByIdentifier(id->node);
    if (!message)
        throw notFound;
    checkReadable(*message);
    // A store reopened through AttachedFiles may have no print service; the namespace's is given
    // so PrintOut works on the fetched item.
    if (!store->printService())
        store->setPrintService(printing_);
    return std::make_shared<PstItem>(store, std::move(*message));
}

PstRootFolders::PstRootFolders(std::shared_ptr<PstNamespace> session)
    : session_(std::move(session)) {}

int PstRootFolders::count() {
    // stores() logs on first, so counting the root folders opens the profile.
    return static_cast<int>(session_->stores().size());
}

std::shared_ptr<Folder> PstRootFolders::Item(int position) {
    const auto& stores = session_->stores();
    if (position < 1 || position > static_cast<int>(stores.size()))
        throw indexOutOfBounds();
    const auto& store = stores[position - 1];
    // A new root folder is built around the store's top folder at each call, with root set so that
    // RemoveStore accepts it.
    return std::make_shared<PstFolder>(store, store->top(), true);
}

std::shared_ptr<Folder> PstRootFolders::GetLast() {
    const auto& stores = session_->stores();
    if (stores.empty())
        throw emptyCollection();
    return std::make_shared<PstFolder>(stores.back(), stores.back()->top(), true);
}

PstApplication::PstApplication(QString profileFolder,
                               std::shared_ptr<mail::ItemPrintService> printing,
                               std::shared_ptr<AttachedFiles> attached)
    : profileFolder_(std::move(profileFolder)), printing_(std::move(printing)),
      attached_(std::move(attached)) {}

QString PstApplication::Version() {
    return kPstOutlookVersion;
}

std::shared_ptr<Namespace> PstApplication::GetNamespace(const QString& type) {
    // The type is compared without regard to case, so "mapi" is accepted; any other type throws.
    if (type.compare(QLatin1String("MAPI"), Qt::CaseInsensitive) != 0)
        throw Failure(QStringLiteral("Could not complete the operation. One or more parameter "
                                     "values are not valid."),
                      errors::kInvalidArgument);
    // Created once and returned on every later call, so all callers share one set of stores.
    if (!session_)
        session_ = std::make_shared<PstNamespace>(profileFolder_, printing_, attached_);
    return session_;
}

} // namespace pendrel::outlook::pst
