/*
 * Owns one libolecf item and frees it on destruction; a move leaves the source null. Each query
 * makes a fresh Error, calls the library and throws Failure with the library's reason unless the
 * call returns 1. Sub-items come back as new owned Items, so a caller can walk the tree from
 * File::root() down.
 */
#include "readers/msg/olecf/Item.h"

#include <utility>
#include <vector>

namespace pendrel::readers::olecf {

Item::~Item() {
    libolecf_item_free(&item_, nullptr);
}

Item::Item(Item&& other) noexcept : item_(std::exchange(other.item_, nullptr)) {}

Item& Item::operator=(Item&& other) noexcept {
    if (this != &other) {
        // The item already held is freed before the other's is taken, so assigning over a live
        // Item does not leak it.
        libolecf_item_free(&item_, nullptr);
        item_ = std::exchange(other.item_, nullptr);
    }
    return *this;
}

// Not cached: each isStream() or isStorage() call asks the library again and may throw.
int Item::type() const {
    Error error;
    uint8_t type = 0;
    if (libolecf_item_get_type(item_, &type, error.out()) != 1)
        throw failure(QStringLiteral("An entry of the file could not be read"), error);
    return type;
}

bool Item::isStream() const {
    return type() == LIBOLECF_ITEM_TYPE_STREAM;
}

// The root counts as a storage too, so callers can list its entries like any other storage's.
bool Item::isStorage() const {
    const int kind = type();
    return kind == LIBOLECF_ITEM_TYPE_STORAGE || kind == LIBOLECF_ITEM_TYPE_ROOT_STORAGE;
}

QString Item::name() const {
    Error error;
    size_t size = 0;
    if (libolecf_item_get_utf8_name_size(item_, &size, error.out()) != 1)
        throw failure(QStringLiteral("The name of an entry could not be read"), error);
    // The size counts the final zero, so 1 (or 0) means an empty name and no second call is made.
    if (size <= 1)
        return {};
    std::vector<uint8_t> buffer(size, 0);
    if (libolecf_item_get_utf8_name(item_, buffer.data(), size, error.out()) != 1)
        throw failure(QStringLiteral("The name of an entry could not be read"), error);
    const char* text = reinterpret_cast<const char*>(buffer.data());
    // qstrnlen stops at the first zero but never reads past size bytes, even if the library left
    // no zero.
    return QString::fromUtf8(text, static_cast<qsizetype>(qstrnlen(text, size)));
}

int Item::subItemCount() const {
    Error error;
    int count = 0;
    if (libolecf_item_get_number_of_sub_items(item_, &count, error.out()) != 1)
        throw failure(QStringLiteral("The entries of a storage could not be read"), error);
    return count;
}

Item Item::subItem(int index) const {
    Error error;
    libolecf_item_t* sub = nullptr;
    if (libolecf_item_get_sub_item(item_, index, &sub, error.out()) != 1)
        throw failure(QStringLiteral("An entry of a storage could not be read"), error);
    return Item(sub);
}

std::optional<Item> Item::subItem(const QString& name) const {
    Error error;
    libolecf_item_t* sub = nullptr;
    const QByteArray utf8 = name.toUtf8();
    const int result = libolecf_item_get_sub_item_by_utf8_name(
        item_, reinterpret_cast<const uint8_t*>(utf8.constData()), static_cast<size_t>(utf8.size()),
        &sub, error.out());
    // The library returns -1 for an error, 0 for no entry with this name and 1 for a match; only
    // -1 throws.
    if (result == -1)
        throw failure(QStringLiteral("The entry \"%1\" could not be read").arg(name), error);
    if (result == 0)
        return std::nullopt;
    return Item(sub);
}

} // namespace pendrel::readers::olecf
