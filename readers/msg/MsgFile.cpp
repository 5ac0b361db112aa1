/*
 * Opens a message file from disk or from memory as a compound file, checks that its root holds
 * message properties, and builds the shared message content from a MsgMessage over that root. The
 * in-memory variant puts the given origin before a failure's description and keeps the failure's
 * number.
 */
#include "readers/msg/MsgFile.h"

#include "outlook/store/MessageContent.h"
#include "platform/Failure.h"
#include "readers/msg/MsgMessage.h"
#include "readers/msg/cfb/CompoundFile.h"
#include "readers/msg/cfb/Item.h"

namespace pendrel::readers {

namespace {

// The code page of 8-bit texts in a message that names none.
constexpr int kDefaultCodePage = 1252;

mail::ItemContent readMessage(std::unique_ptr<cfb::Source> source) {
    const auto file = std::make_shared<const cfb::CompoundFile>(std::move(source));
    cfb::Item root = cfb::Item::root(file);
    // Other programs' documents are compound files too.
    if (!root.subItem(QStringLiteral("__properties_version1.0")))
        throw Failure(QStringLiteral("The file is not an Outlook message file: it is a compound "
                                     "file without message properties"));
    // The whole file's size becomes the limit on every stream read for this message, its
    // recipients and its attachments.
    const MsgMessage message(std::move(root), MsgStorage::Kind::Message, file->size(),
                             kDefaultCodePage);
    return outlook::itemContentOf(message);
}

} // namespace

mail::ItemContent readMsgFile(const QString& path) {
    return readMessage(cfb::fileSource(path));
}

mail::ItemContent readMsgData(const QByteArray& bytes, const QString& origin) {
    try {
        return readMessage(cfb::memorySource(bytes));
    } catch (const Failure& failure) {
        throw Failure(origin + QStringLiteral(": ") + failure.description(), failure.number());
    }
}

} // namespace pendrel::readers
