#pragma once
// One entry of an open compound file (a storage or a stream), as the message
// reader walks them; it keeps the file open while it lives.
#include "readers/msg/cfb/CompoundFile.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace pendrel::readers::cfb {

class Item {
public:
    Item(std::shared_ptr<const CompoundFile> file, quint32 id) : file_(std::move(file)), id_(id) {}

    // The root storage of the file.
    static Item root(std::shared_ptr<const CompoundFile> file) { return Item(std::move(file), 0); }

    bool isStream() const;
    bool isStorage() const;
    QString name() const;
    // The entries right below a storage.
    std::vector<Item> subItems() const;
    // The entry right below this storage with this name; nullopt when there is none.
    std::optional<Item> subItem(const QString& name) const;
    // A stream's bytes. Throws Failure when it claims more than sizeLimit bytes
    // or cannot be read whole.
    QByteArray readAll(qint64 sizeLimit) const;

private:
    const DirectoryEntry& entry() const { return file_->directory().entry(id_); }

    std::shared_ptr<const CompoundFile> file_;
    quint32 id_;
};

} // namespace pendrel::readers::cfb
