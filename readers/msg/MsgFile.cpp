#include "readers/msg/MsgFile.h"

#include "outlook/store/MessageContent.h"
#include "platform/Failure.h"
#include "readers/msg/MsgMessage.h"
#include "readers/msg/olecf/File.h"

namespace pendrel::readers {

namespace {

// The code page of 8-bit texts in a message that names none.
constexpr int kDefaultCodePage = 1252;

mail::ItemContent readMessage(const olecf::File& file) {
    olecf::Item root = file.root();
    // Other programs' documents are compound files too.
    if (!root.subItem(QStringLiteral("__properties_version1.0")))
        throw Failure(QStringLiteral("The file is not an Outlook message file: it is a compound "
                                     "file without message properties"));
    const MsgMessage message(std::move(root), MsgStorage::Kind::Message, file.size(),
                             kDefaultCodePage);
    return outlook::itemContentOf(message);
}

} // namespace

mail::ItemContent readMsgFile(const QString& path) {
    const olecf::File file(path);
    return readMessage(file);
}

mail::ItemContent readMsgData(const QByteArray& bytes, const QString& origin) {
    try {
        const olecf::File file = olecf::File::fromBytes(bytes);
        return readMessage(file);
    } catch (const Failure& failure) {
        throw Failure(origin + QStringLiteral(": ") + failure.description(), failure.number());
    }
}

} // namespace pendrel::readers
