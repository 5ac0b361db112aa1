#pragma once
// A data file's message item answering as a stored message (MessageProperties),
// so that its content is made by the rules every stored message shares.
#include "outlook/store/MessageProperties.h"
#include "outlook/store/pff/Item.h"

#include <optional>

namespace pendrel::outlook::pst {

class ItemProperties final : public MessageProperties {
public:
    // message must outlive this object.
    explicit ItemProperties(const pff::Item& message) : message_(message) {}

    std::optional<QString> text(uint32_t tag) const override;
    std::optional<uint32_t> integer(uint32_t tag) const override;
    std::optional<uint64_t> deliveryTime() const override;
    std::optional<uint64_t> clientSubmitTime() const override;
    std::optional<QString> plainBody() const override;
    std::optional<QByteArray> htmlBody() const override;
    std::optional<QByteArray> rtfBody() const override;
    int recipientCount() const override;
    std::optional<QString> recipientText(int row, uint32_t tag) const override;
    std::optional<uint32_t> recipientInteger(int row, uint32_t tag) const override;
    int attachmentCount() const override;
    std::unique_ptr<AttachmentProperties> attachment(int index) const override;

private:
    // The recipient table, read at the first question about it.
    const pff::Item* recipients() const;

    const pff::Item& message_;
    mutable std::optional<pff::Item> recipients_;
    mutable bool recipientsRead_ = false;
};

} // namespace pendrel::outlook::pst
