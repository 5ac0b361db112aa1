#pragma once
// One entry of a compound file (a storage or a stream), owned and freed here.
// A read that fails throws Failure.
#include "readers/msg/olecf/Error.h"

#include <QString>
#include <libolecf.h>
#include <optional>

namespace pendrel::readers::olecf {

class Item {
public:
    Item() = default;
    // Takes ownership of item.
    explicit Item(libolecf_item_t* item) : item_(item) {}
    ~Item();
    Item(Item&& other) noexcept;
    Item& operator=(Item&& other) noexcept;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    libolecf_item_t* get() const { return item_; }

    bool isStream() const;
    bool isStorage() const;
    QString name() const;
    // The entries of a storage.
    int subItemCount() const;
    Item subItem(int index) const;
    // The entry of this storage with this name; nullopt when there is none.
    std::optional<Item> subItem(const QString& name) const;

private:
    int type() const;

    libolecf_item_t* item_ = nullptr;
};

} // namespace pendrel::readers::olecf
