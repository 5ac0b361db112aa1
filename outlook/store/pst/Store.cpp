/*
 * Opens a data file as a Store: the path is checked step by step so each kind of bad input gets
 * its own message, then the file is opened through the pff layer and the top folder is chosen. The
 * top is taken first from the store's IPM subtree entry identifier, then from a known folder name
 * under the root, and last the root itself. Any library failure in that phase becomes one
 * "damaged" failure whose reason ends with a period. The folder and item classes call checkOpen
 * before they read, so a closed store refuses them.
 */
#include "outlook/store/pst/Store.h"

#include "outlook/Errors.h"
#include "outlook/store/EntryId.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sys/stat.h>

namespace pendrel::outlook::pst {

namespace {

// Property tags of the message store.
constexpr uint32_t kDisplayName = 0x3001;
constexpr uint32_t kIpmSubtreeEntryId = 0x35e0;

// The names a file gives the top of the hierarchy that Outlook shows, for files
// whose store does not point at it.
const QStringList kTopFolderNames{QStringLiteral("Top of Personal Folders"),
                                  QStringLiteral("Top of Outlook data file"),
                                  QStringLiteral("Top of Information Store")};

bool isRegularFile(const QString& path) {
    struct stat status {};
    // stat follows links; a directory or device at the path fails here instead of in the library.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isReadableFolder(const pff::Item& folder) {
    try {
        // A folder counts as readable when it has at least one record set; a library failure
        // counts as unreadable.
        return folder.recordSetCount() > 0;
    } catch (const Failure&) {
        return false;
    }
}

// The folder the store's IPM subtree entry identifier points at.
std::optional<pff::Item> subtreeByEntryId(const pff::File& file, const pff::Item& store) {
    const auto entryId = store.binary(kIpmSubtreeEntryId);
    // An identifier of any length other than 24 bytes is ignored, and the name search is tried.
    if (!entryId || entryId->size() != 24)
        return std::nullopt;
    // The node is the little-endian 32-bit value at byte offset 20 of the identifier.
    const uint32_t node = qFromLittleEndian<quint32>(entryId->constData() + 20);
    // Any node kind other than a normal folder falls through to the name search.
    if ((node & kNodeKindMask) != kNormalFolderNode)
        return std::nullopt;
    auto folder = file.itemByIdentifier(node);
    if (!folder || !isReadableFolder(*folder))
        return std::nullopt;
    return folder;
}

std::optional<pff::Item> subtreeByName(const pff::Item& root) {
    const int count = root.subFolderCount();
    for (int i = 0; i < count; ++i) {
        try {
            pff::Item sub = root.subFolder(i);
            const auto name = sub.string(kDisplayName);
            // Names are matched without regard to case; the first match in the root's order wins.
            if (name && kTopFolderNames.contains(*name, Qt::CaseInsensitive))
                return sub;
        } catch (const Failure&) {
            // A damaged folder beside the top is no reason to give up the store.
        }
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<Store> Store::open(const QString& path) {
    const QFileInfo info(path);
    // A blank path is reported as not found, like a missing file.
    if (path.trimmed().isEmpty() || !info.exists())
        throw Failure(QStringLiteral("The file %1 could not be found.").arg(path),
                      errors::kNotFound);
    if (!isRegularFile(path))
        throw Failure(QStringLiteral("%1 is not an Outlook data file (.pst).").arg(path),
                      errors::kFailed);
    {
        // Opening in a scope of its own gives a permission error its own message, and closes the
        // file again at the end of the scope.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw Failure(
                QStringLiteral("The file %1 cannot be opened: %2.").arg(path, probe.errorString()),
                errors::kFailed);
    }
    if (!pff::hasDataFileSignature(path))
        throw Failure(QStringLiteral("%1 is not an Outlook data file (.pst).").arg(path),
                      errors::kFailed);

    std::shared_ptr<Store> store(new Store);
    store->canonicalPath_ = info.canonicalFilePath();
    store->key_ = storeKeyForPath(store->canonicalPath_);
    // arg fills %1 with the path and leaves %2 for the reason that the catch below puts in.
    const QString damaged =
        QStringLiteral("The file %1 is damaged and cannot be opened. %2").arg(path);
    try {
        store->file_ = std::make_unique<pff::File>(path);
        const auto properties = store->file_->messageStore();
        if (properties) {
            if (const auto name = properties->string(kDisplayName))
                store->displayName_ = name->trimmed();
        }
        std::optional<pff::Item> top;
        if (properties)
            top = subtreeByEntryId(*store->file_, *properties);
        if (!top) {
            const auto root = store->file_->rootFolder();
            if (!root)
                throw Failure(QStringLiteral("The file holds no folders"));
            top = subtreeByName(*root);
            if (!top) {
                if (!isReadableFolder(*root))
                    throw Failure(QStringLiteral("Its folders cannot be read"));
                // Last resort: the root itself becomes the top when no named top exists but the
                // root can be read.
                top = store->file_->rootFolder();
            }
        }
        store->top_ = std::make_shared<pff::Item>(std::move(*top));
    } catch (const Failure& failure) {
        QString reason = failure.description();
        // For example "The file holds no folders" gains a period, giving "...cannot be opened. The
        // file holds no folders."
        if (!reason.endsWith(u'.'))
            reason += u'.';
        throw Failure(damaged.arg(reason), errors::kFailed);
    }
    // The name falls back from the store's display name to the file name without its last suffix,
    // so "mail.old.pst" gives "mail.old", and then to "Personal Folders".
    if (store->displayName_.isEmpty())
        store->displayName_ = info.completeBaseName();
    if (store->displayName_.isEmpty())
        store->displayName_ = QStringLiteral("Personal Folders");
    return store;
}

void Store::checkOpen() const {
    // The message names the store by the display name chosen when it was opened.
    if (!open_)
        throw Failure(QStringLiteral("The store %1 has been removed; its folders and items can "
                                     "no longer be read.")
                          .arg(displayName_),
                      errors::kNotFound);
}

} // namespace pendrel::outlook::pst
