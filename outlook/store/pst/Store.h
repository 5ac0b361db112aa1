#pragma once
// One data file opened as a store: the file, its display name, the folder at the
// top of what Outlook shows of it, and the key that its entry identifiers carry.
//
// A store is shared by every object read from it, so the file stays open while
// any of them lives. Closing the store (removing it from the namespace) makes
// every later member of those objects fail; the file itself is let go when the
// last of them is released.
#include "mail/ItemPrintService.h"
#include "outlook/store/pff/File.h"
#include "outlook/store/pff/Item.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace pendrel::outlook::pst {

class Store {
public:
    // Opens the data file at path. Throws Failure with a description for a file
    // that is missing, is not an Outlook data file, or is too damaged to show
    // its folders.
    static std::shared_ptr<Store> open(const QString& path);

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& path() const { return canonicalPath_; }
    const QString& displayName() const { return displayName_; }
    const QByteArray& key() const { return key_; }
    const pff::File& file() const { return *file_; }
    // The top of the folder hierarchy that Outlook shows ("Top of Personal
    // Folders" in the file).
    const std::shared_ptr<pff::Item>& top() const { return top_; }

    // What prints this store's items; none when printing is not available.
    const std::shared_ptr<mail::ItemPrintService>& printService() const { return printing_; }
    void setPrintService(std::shared_ptr<mail::ItemPrintService> printing) {
        printing_ = std::move(printing);
    }

    bool isOpen() const { return open_; }
    void close() { open_ = false; }
    // Throws Failure once the store has been closed.
    void checkOpen() const;

private:
    Store() = default;

    std::unique_ptr<pff::File> file_;
    std::shared_ptr<pff::Item> top_;
    QString canonicalPath_;
    QString displayName_;
    QByteArray key_;
    bool open_ = true;
    std::shared_ptr<mail::ItemPrintService> printing_;
};

// Node identifiers carry the kind of node in their lowest five bits.
inline constexpr uint32_t kNodeKindMask = 0x1f;
inline constexpr uint32_t kNormalFolderNode = 0x02;
inline constexpr uint32_t kSearchFolderNode = 0x03;
inline constexpr uint32_t kNormalMessageNode = 0x04;

} // namespace pendrel::outlook::pst
