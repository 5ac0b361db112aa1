/*
 * Opens a data file through libpff and hands out its top items and any item by node identifier.
 * Each of these is wrapped in an Item that owns the handle and carries the file's size limit, so
 * every later read from it is bounded. It also tests a path for the data file signature without
 * opening a File.
 */
#include "outlook/store/pff/File.h"

#include <QFile>
#include <QFileInfo>

namespace pendrel::outlook::pff {

File::File(const QString& path) {
    Error error;
    if (libpff_file_initialize(&file_, error.out()) != 1)
        throw failure(QStringLiteral("The data file reader could not be started"), error);
    // QFile::encodeName gives the path in the local 8-bit encoding that the C API expects.
    const QByteArray localPath = QFile::encodeName(path);
    if (libpff_file_open(file_, localPath.constData(), LIBPFF_OPEN_READ, error.out()) != 1) {
        // A constructor that throws gets no destructor call, so the handle is freed here. The
        // failure is built first, while its reason is still at hand.
        const Failure opening = failure(QStringLiteral("The file could not be read"), error);
        libpff_file_free(&file_, nullptr);
        throw opening;
    }
    // Marks the file as opened, so that the destructor closes only a file that was opened.
    open_ = true;
    // UTF-16 texts become at most three UTF-8 bytes for every two bytes stored,
    // and single-byte texts three for one.
    sizeLimit_ = 3 * QFileInfo(path).size() + 4096;
}

File::~File() {
    if (open_)
        libpff_file_close(file_, nullptr);
    libpff_file_free(&file_, nullptr);
}

std::optional<Item> File::messageStore() const {
    Error error;
    libpff_item_t* item = nullptr;
    // libpff answers 1 for found, 0 for a file without a message store, and -1 for a read error.
    const int result = libpff_file_get_message_store(file_, &item, error.out());
    if (result == -1)
        throw failure(QStringLiteral("The store's properties could not be read"), error);
    if (result == 0)
        return std::nullopt;
    return Item(item, sizeLimit_);
}

std::optional<Item> File::rootFolder() const {
    Error error;
    libpff_item_t* item = nullptr;
    const int result = libpff_file_get_root_folder(file_, &item, error.out());
    if (result == -1)
        throw failure(QStringLiteral("The store's folders could not be read"), error);
    if (result == 0)
        return std::nullopt;
    return Item(item, sizeLimit_);
}

std::optional<Item> File::itemByIdentifier(uint32_t identifier) const {
    Error error;
    libpff_item_t* item = nullptr;
    const int result = libpff_file_get_item_by_identifier(file_, identifier, &item, error.out());
    if (result == -1)
        throw failure(QStringLiteral("Could not open the item"), error);
    if (result == 0)
        return std::nullopt;
    return Item(item, sizeLimit_);
}

bool hasDataFileSignature(const QString& path) {
    Error error;
    const QByteArray localPath = QFile::encodeName(path);
    // Only a result of 1 counts. A file that cannot be read gives false, the same as one with
    // another signature, and the error is dropped.
    return libpff_check_file_signature(localPath.constData(), error.out()) == 1;
}

} // namespace pendrel::outlook::pff
