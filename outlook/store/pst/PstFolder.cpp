/*
 * Implements the folder tree of an opened store. PstFolder wraps one folder node, PstSubfolders
 * takes a snapshot of a folder's visible children when it is built, and PstItems reads a folder's
 * messages by position when they are asked for. All three hold the Store through a shared_ptr and
 * call checkOpen before they answer, so once the store is removed their later calls throw.
 * Positions are 1-based and are turned into 0-based library indexes here.
 */
#include "outlook/store/pst/PstFolder.h"

#include "outlook/Errors.h"
#include "outlook/store/pst/PstItem.h"

namespace pendrel::outlook::pst {

namespace {
constexpr uint32_t kDisplayName = 0x3001;
constexpr uint32_t kContentCount = 0x3602;
} // namespace

// Also used by PstRootFolders, so every collection reports a bad position and an empty GetLast in
// the same way.
Failure indexOutOfBounds() {
    return Failure(QStringLiteral("Array index out of bounds."), errors::kException);
}

Failure emptyCollection() {
    return Failure(QStringLiteral("Object variable or With block variable not set"), 91);
}

PstFolder::PstFolder(std::shared_ptr<Store> store, std::shared_ptr<pff::Item> folder, bool root)
    : store_(std::move(store)), folder_(std::move(folder)), root_(root) {}

QString PstFolder::name() {
    store_->checkOpen();
    if (root_)
        return store_->displayName();
    // A non-root folder without a display name gets an empty string, not a failure.
    return folder_->string(kDisplayName).value_or(QString());
}

std::shared_ptr<FolderCollection> PstFolder::Folders() {
    store_->checkOpen();
    // A new PstSubfolders is built at each call, so a damaged child is tried again every time.
    return std::make_shared<PstSubfolders>(store_, *folder_);
}

std::shared_ptr<ItemCollection> PstFolder::Items() {
    store_->checkOpen();
    return std::make_shared<PstItems>(store_, folder_);
}

QString PstFolder::storeFilePath() {
    store_->checkOpen();
    return store_->path();
}

PstSubfolders::PstSubfolders(std::shared_ptr<Store> store, const pff::Item& parent)
    : store_(std::move(store)) {
    const int count = parent.subFolderCount();
    for (int i = 0; i < count; ++i) {
        // A subfolder that cannot be opened is left out, so the rest of a damaged
        // store can still be read.
        try {
            pff::Item sub = parent.subFolder(i);
            // Search folders are recognised by the kind bits of their node identifier and skipped.
            if ((sub.identifier() & kNodeKindMask) == kSearchFolderNode)
                continue;
            // A folder with no record sets is skipped without a trace, unlike one whose opening
            // throws, which is recorded in unopened_.
            if (sub.recordSetCount() == 0)
                continue;
            folders_.push_back(std::make_shared<pff::Item>(std::move(sub)));
        } catch (const Failure& failure) {
            unopened_ << failure.description();
        }
    }
}

int PstSubfolders::count() {
    store_->checkOpen();
    return static_cast<int>(folders_.size());
}

std::shared_ptr<Folder> PstSubfolders::Item(int position) {
    store_->checkOpen();
    // Position 1 maps to folders_[0]; 0 and count+1 both fail.
    if (position < 1 || position > static_cast<int>(folders_.size()))
        throw indexOutOfBounds();
    return std::make_shared<PstFolder>(store_, folders_[position - 1], false);
}

std::shared_ptr<Folder> PstSubfolders::GetLast() {
    store_->checkOpen();
    if (folders_.empty())
        throw emptyCollection();
    return std::make_shared<PstFolder>(store_, folders_.back(), false);
}

PstItems::PstItems(std::shared_ptr<Store> store, std::shared_ptr<pff::Item> folder)
    : store_(std::move(store)), folder_(std::move(folder)) {}

int PstItems::count() {
    store_->checkOpen();
    return folder_->subMessageCount();
}

int PstItems::listed() const {
    try {
        // A library failure while reading the content count is treated as the folder not saying,
        // giving 0.
        return static_cast<int>(folder_->integer(kContentCount).value_or(0));
    } catch (const Failure&) {
        return 0;
    }
}

std::shared_ptr<outlook::Item> PstItems::Item(int position) {
    store_->checkOpen();
    // The bound is the live message count, not listed(): if the property says 10 but the table
    // holds 8, position 9 is rejected.
    if (position < 1 || position > folder_->subMessageCount())
        throw indexOutOfBounds();
    pff::Item message = folder_->subMessage(position - 1);
    // Throws before a PstItem is made for a message whose properties are damaged or missing.
    checkReadable(message);
    return std::make_shared<PstItem>(store_, std::move(message));
}

} // namespace pendrel::outlook::pst
