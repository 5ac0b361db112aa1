#pragma once
// A message of a message file (the file's own, or one attached inside it)
// answering as a stored message, so that its content is made by the rules
// every stored message shares (outlook/store/MessageContent.h).
#include "outlook/store/MessageProperties.h"
#include "readers/msg/MsgStorage.h"

#include <memory>
#include <vector>

namespace pendrel::readers {

class MsgMessage final : public outlook::MessageProperties {
public:
    // Reads the message's property stream and finds its recipients and
    // attachments. Throws Failure when any of them is damaged.
    MsgMessage(cfb::Item storage, MsgStorage::Kind kind, qint64 sizeLimit, int codePage);

    std::optional<QString> text(uint32_t tag) const override;
    std::optional<uint32_t> integer(uint32_t tag) const override;
    std::optional<uint64_t> deliveryTime() const override;
    std::optional<uint64_t> clientSubmitTime() const override;
    std::optional<QString> plainBody() const override;
    std::optional<QByteArray> htmlBody() const override;
    QByteArray htmlBodyCharset() const override;
    std::optional<QByteArray> rtfBody() const override;
    int recipientCount() const override;
    std::optional<QString> recipientText(int row, uint32_t tag) const override;
    std::optional<uint32_t> recipientInteger(int row, uint32_t tag) const override;
    int attachmentCount() const override;
    std::unique_ptr<outlook::AttachmentProperties> attachment(int index) const override;

private:
    MsgStorage message_;
    std::vector<MsgStorage> recipients_;
    std::vector<std::shared_ptr<const MsgStorage>> attachments_;
};

} // namespace pendrel::readers
