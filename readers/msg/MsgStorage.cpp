/*
 * Reads one storage of a message file. Its fixed-size property values come from the properties
 * stream, and its variable-size values come from streams named after tag and type. The constructor
 * parses the property stream once into a map from key to eight value bytes, and it may switch to
 * the storage's own code page. integer() and time() decode from that map, while text(), stream(),
 * has() and substorage() look up named sub-items on each call.
 */
#include "readers/msg/MsgStorage.h"

#include "mail/TextDecoding.h"
#include "outlook/store/BodyText.h"
#include "outlook/store/PropertyTags.h"
#include "platform/Failure.h"

#include <QtEndian>
#include <map>

namespace pendrel::readers {

namespace {

constexpr uint16_t kTypeInteger = 0x0003;
constexpr uint16_t kTypeTime = 0x0040;
constexpr uint16_t kTypeString8 = 0x001e;
constexpr uint16_t kTypeUnicode = 0x001f;
constexpr int kEntrySize = 16;

// These are the bytes before the first 16-byte property entry: 32 for the file's own message, 24
// for an attached one, and 8 for recipients and attachments.
int headerSize(MsgStorage::Kind kind) {
    switch (kind) {
    case MsgStorage::Kind::Message:
        return 32;
    case MsgStorage::Kind::AttachedMessage:
        return 24;
    case MsgStorage::Kind::Recipient:
    case MsgStorage::Kind::Attachment:
        break;
    }
    return 8;
}

QString streamName(uint32_t tag, uint16_t type) {
    // For example, tag 0x1234 and type 0x001F give "__substg1.0_1234001F": the tag is shifted left
    // 16 with the type ORed in, written as eight upper-case hex digits.
    return QStringLiteral("__substg1.0_") +
           QStringLiteral("%1").arg((tag << 16) | type, 8, 16, QLatin1Char('0')).toUpper();
}

// Texts are often stored with their final zero.
QString withoutFinalZeros(QString text) {
    while (!text.isEmpty() && text.back() == QChar(0))
        text.chop(1);
    return text;
}

} // namespace

MsgStorage::MsgStorage(cfb::Item storage, Kind kind, qint64 sizeLimit, int codePage)
    : storage_(std::move(storage)), sizeLimit_(sizeLimit), codePage_(codePage) {
    const auto properties = storage_.subItem(QStringLiteral("__properties_version1.0"));
    if (!properties || !properties->isStream())
        throw Failure(QStringLiteral("The file is damaged: its storage \"%1\" holds no properties")
                          .arg(storage_.name()));
    const QByteArray bytes = properties->readAll(sizeLimit_);
    const int header = headerSize(kind);
    if (bytes.size() < header)
        throw Failure(QStringLiteral("The file is damaged: the properties of \"%1\" are cut short")
                          .arg(storage_.name()));
    // Each entry's first four bytes are its little-endian key (tag high, type low), and its last
    // eight are the value. For example, 80 bytes after a 32-byte header give entries at 32, 48 and
    // 64; a shorter trailing piece is ignored.
    for (qsizetype at = header; at + kEntrySize <= bytes.size(); at += kEntrySize) {
        const auto* entry = reinterpret_cast<const uchar*>(bytes.constData() + at);
        fixed_.insert(qFromLittleEndian<quint32>(entry), QByteArray(bytes.constData() + at + 8, 8));
    }
    // A storage that names its own code page writes its 8-bit texts in it.
    for (const uint32_t tag : {outlook::tags::kMessageCodePage, outlook::tags::kInternetCodePage}) {
        // The message code page is tried before the internet one. A zero, or a page with no known
        // charset, is passed over, which leaves the inherited page.
        const auto own = integer(tag);
        if (own && *own != 0 && !outlook::charsetForCodePage(static_cast<int>(*own)).isEmpty()) {
            codePage_ = static_cast<int>(*own);
            break;
        }
    }
}

std::optional<QByteArray> MsgStorage::fixedValue(uint32_t tag, uint16_t type) const {
    const auto found = fixed_.constFind((tag << 16) | type);
    if (found == fixed_.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<uint32_t> MsgStorage::integer(uint32_t tag) const {
    const auto value = fixedValue(tag, kTypeInteger);
    if (!value)
        return std::nullopt;
    // Only the first four of the eight value bytes hold the integer, read little-endian.
    return qFromLittleEndian<quint32>(value->constData());
}

std::optional<uint64_t> MsgStorage::time(uint32_t tag) const {
    const auto value = fixedValue(tag, kTypeTime);
    if (!value)
        return std::nullopt;
    return qFromLittleEndian<quint64>(value->constData());
}

bool MsgStorage::has(uint32_t tag, uint16_t type) const {
    const auto item = storage_.subItem(streamName(tag, type));
    return item && item->isStream();
}

std::optional<QByteArray> MsgStorage::stream(uint32_t tag, uint16_t type) const {
    const auto item = storage_.subItem(streamName(tag, type));
    if (!item || !item->isStream())
        return std::nullopt;
    return item->readAll(sizeLimit_);
}

std::optional<QString> MsgStorage::text(uint32_t tag) const {
    // A Unicode stream is preferred over an 8-bit one, which is decoded in the storage's code
    // page.
    if (const auto unicode = stream(tag, kTypeUnicode)) {
        // Dividing by two drops an odd final byte.
        return withoutFinalZeros(QString::fromUtf16(
            reinterpret_cast<const char16_t*>(unicode->constData()), unicode->size() / 2));
    }
    if (const auto bytes = stream(tag, kTypeString8))
        return withoutFinalZeros(
            mail::decodeMailText(*bytes, outlook::charsetForCodePage(codePage_)));
    return std::nullopt;
}

std::optional<cfb::Item> MsgStorage::substorage(uint32_t tag, uint16_t type) const {
    auto item = storage_.subItem(streamName(tag, type));
    if (!item || !item->isStorage())
        return std::nullopt;
    return item;
}

std::vector<cfb::Item> MsgStorage::numbered(const QString& prefix) const {
    std::map<uint32_t, cfb::Item> found;
    for (cfb::Item& item : storage_.subItems()) {
        const QString name = item.name();
        if (!name.startsWith(prefix) || !item.isStorage())
            continue;
        bool ok = false;
        const uint32_t number = name.mid(prefix.size()).toUInt(&ok, 16);
        // The suffix must be exactly eight hex digits, so "__recip_version1.0_#0000000A" gives 10
        // and anything else is skipped. The map orders the storages by number, and emplace keeps
        // the first one for a repeated number.
        if (ok && name.size() == prefix.size() + 8)
            found.emplace(number, std::move(item));
    }
    std::vector<cfb::Item> items;
    for (auto& [number, item] : found)
        items.push_back(std::move(item));
    return items;
}

} // namespace pendrel::readers
