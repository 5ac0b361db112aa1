/*
 * Answers for one directory entry by looking it up in the shared file on each call, so an Item
 * holds only the file and the entry's number. Sub-items come from the directory's tree order and
 * its name table.
 */
#include "readers/msg/cfb/Item.h"

#include "platform/Failure.h"

namespace pendrel::readers::cfb {

bool Item::isStream() const {
    return entry().type == DirectoryEntry::Type::Stream;
}

bool Item::isStorage() const {
    const auto type = entry().type;
    return type == DirectoryEntry::Type::Storage || type == DirectoryEntry::Type::Root;
}

QString Item::name() const {
    return entry().name;
}

std::vector<Item> Item::subItems() const {
    std::vector<Item> items;
    for (const quint32 id : file_->directory().children(id_))
        items.emplace_back(file_, id);
    return items;
}

std::optional<Item> Item::subItem(const QString& name) const {
    const auto id = file_->directory().child(id_, name);
    if (!id)
        return std::nullopt;
    return Item(file_, *id);
}

QByteArray Item::readAll(qint64 sizeLimit) const {
    // The caller's limit is checked first, so an oversized stream throws before any of its sectors
    // are claimed.
    if (entry().size > quint64(sizeLimit))
        throw Failure(QStringLiteral("The file is damaged: its stream \"%1\" claims %2 bytes, "
                                     "more than the file holds")
                          .arg(name())
                          .arg(entry().size));
    return file_->read(id_);
}

} // namespace pendrel::readers::cfb
