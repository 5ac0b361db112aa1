#include "outlook/store/pst/PstItem.h"

#include "mail/TextDecoding.h"
#include "outlook/Errors.h"
#include "outlook/ItemClass.h"
#include "outlook/store/BodyText.h"
#include "outlook/store/EntryId.h"
#include "outlook/store/MessageClass.h"
#include "outlook/store/pff/Attachment.h"
#include "outlook/store/pff/Message.h"
#include "outlook/store/pst/ItemFields.h"

#include <QStringList>

namespace pendrel::outlook::pst {

namespace {

// Property tags.
constexpr uint32_t kMessageClass = 0x001a;
constexpr uint32_t kSubject = 0x0037;
constexpr uint32_t kSentRepresentingName = 0x0042;
constexpr uint32_t kSentRepresentingAddressType = 0x0064;
constexpr uint32_t kSentRepresentingAddress = 0x0065;
constexpr uint32_t kRecipientType = 0x0c15;
constexpr uint32_t kSenderName = 0x0c1a;
constexpr uint32_t kSenderAddressType = 0x0c1e;
constexpr uint32_t kSenderAddress = 0x0c1f;
constexpr uint32_t kDisplayCc = 0x0e03;
constexpr uint32_t kDisplayTo = 0x0e04;
constexpr uint32_t kDisplayName = 0x3001;
constexpr uint32_t kEmailAddress = 0x3003;
constexpr uint32_t kAttachFileName = 0x3704;
constexpr uint32_t kAttachLongFileName = 0x3707;
constexpr uint32_t kAttachMimeTag = 0x370e;
constexpr uint32_t kAttachContentId = 0x3712;
constexpr uint32_t kInternetCodePage = 0x3fde;
constexpr uint32_t kMessageCodePage = 0x3ffd;

constexpr int kRecipientTo = 1;
constexpr int kRecipientCc = 2;

Failure printingUnavailable() {
    return Failure(QStringLiteral("Printing is not available"), errors::kFailed);
}

// "Ann; Bob" from the recipient table, for items that keep no display line.
QString recipientLine(const pff::Item& message, int recipientType) {
    const auto table = pff::Message(message).recipients();
    if (!table)
        return {};
    QStringList names;
    const int count = table->recordSetCount();
    for (int i = 0; i < count; ++i) {
        if (table->integer(kRecipientType, i).value_or(0) != static_cast<uint32_t>(recipientType))
            continue;
        QString name = table->string(kDisplayName, i).value_or(QString());
        if (name.isEmpty())
            name = table->string(kEmailAddress, i).value_or(QString());
        if (!name.isEmpty())
            names << name;
    }
    return names.join(QStringLiteral("; "));
}

mail::AttachmentContent readAttachment(const pff::Item& attachment) {
    mail::AttachmentContent content;
    content.fileName = attachment.string(kAttachLongFileName).value_or(QString());
    if (content.fileName.isEmpty())
        content.fileName = attachment.string(kAttachFileName).value_or(QString());
    if (content.fileName.isEmpty())
        content.fileName = attachment.string(kDisplayName).value_or(QString());
    content.contentId = attachment.string(kAttachContentId).value_or(QString()).trimmed();
    if (content.contentId.startsWith(u'<') && content.contentId.endsWith(u'>'))
        content.contentId = content.contentId.mid(1, content.contentId.size() - 2);
    content.mimeType = attachment.string(kAttachMimeTag).value_or(QString()).trimmed();
    const pff::Attachment reader(attachment);
    if (reader.type() == LIBPFF_ATTACHMENT_TYPE_ITEM) {
        content.embeddedItem = true;
        if (const auto item = reader.attachedItem())
            content.embeddedSubject =
                storedSubject(pff::Message(*item).string(kSubject).value_or(QString()));
    } else {
        content.data = reader.data();
    }
    return content;
}

// The character set the HTML body is written in: the item's Internet code page,
// else what the document declares, else the item's code page.
QByteArray htmlCharsetOf(const pff::Item& message, const QByteArray& html) {
    QByteArray charset;
    if (const auto codePage = message.integer(kInternetCodePage))
        charset = charsetForCodePage(static_cast<int>(*codePage));
    if (charset.isEmpty())
        charset = mail::declaredHtmlCharset(html);
    if (charset.isEmpty()) {
        if (const auto codePage = message.integer(kMessageCodePage))
            charset = charsetForCodePage(static_cast<int>(*codePage));
    }
    return charset;
}

} // namespace

void checkReadable(const pff::Item& message) {
    int sets = 0;
    try {
        sets = message.recordSetCount();
    } catch (const Failure& failure) {
        throw Failure(QStringLiteral("Could not open the item. Its properties are damaged: ") +
                          failure.description(),
                      errors::kFailed);
    }
    if (sets == 0)
        throw Failure(QStringLiteral("Could not open the item. Its data is missing from the file."),
                      errors::kNotFound);
}

PstItem::PstItem(std::shared_ptr<Store> store, pff::Item message)
    : store_(std::move(store)), message_(std::move(message)) {}

QString PstItem::text(uint32_t entryType, uint32_t fallbackEntryType) const {
    const pff::Message message(message_);
    auto value = message.string(entryType);
    if (!value && fallbackEntryType != 0)
        value = message.string(fallbackEntryType);
    return value.value_or(QString());
}

int PstItem::Class() {
    store_->checkOpen();
    return itemClassOf(text(kMessageClass));
}

QDateTime PstItem::ReceivedTime() {
    store_->checkOpen();
    const pff::Message message(message_);
    auto time = message.deliveryTime();
    if (!time)
        time = message.clientSubmitTime();
    return time ? fromFileTime(*time) : QDateTime();
}

// The sender's properties; an item that has none (a draft written for someone
// else, for instance) shows whom it was sent for.
QString PstItem::SenderName() {
    store_->checkOpen();
    return text(kSenderName, kSentRepresentingName);
}

QString PstItem::SenderEmailAddress() {
    store_->checkOpen();
    return text(kSenderAddress, kSentRepresentingAddress);
}

QString PstItem::SenderEmailType() {
    store_->checkOpen();
    return text(kSenderAddressType, kSentRepresentingAddressType);
}

QString PstItem::subject() {
    store_->checkOpen();
    return storedSubject(text(kSubject));
}

QString PstItem::Body() {
    store_->checkOpen();
    const pff::Message message(message_);
    if (auto plain = message.plainTextBody())
        return *plain;
    if (const auto html = message.htmlBody())
        return htmlToText(mail::decodeHtml(*html, htmlCharsetOf(message_, *html)));
    if (const auto rtf = message.rtfBody())
        return rtfToText(*rtf);
    return {};
}

QString PstItem::EntryID() {
    store_->checkOpen();
    return formatEntryId({store_->key(), message_.identifier()});
}

void PstItem::PrintOut() {
    store_->checkOpen();
    const auto& printing = store_->printService();
    if (!printing)
        throw printingUnavailable();
    printing->printItem(content());
}

mail::ItemContent PstItem::content() {
    store_->checkOpen();
    const pff::Message message(message_);
    mail::ItemContent content;
    content.subject = subject();
    content.senderName = SenderName();
    content.senderEmailAddress = SenderEmailAddress();
    content.to = text(kDisplayTo);
    if (content.to.isEmpty())
        content.to = recipientLine(message_, kRecipientTo);
    content.cc = text(kDisplayCc);
    if (content.cc.isEmpty())
        content.cc = recipientLine(message_, kRecipientCc);
    if (const auto sent = message.clientSubmitTime())
        content.sentOn = fromFileTime(*sent);
    content.receivedTime = ReceivedTime();
    content.plainBody = Body();
    if (auto html = message.htmlBody()) {
        content.htmlCharset = htmlCharsetOf(message_, *html);
        content.htmlBody = std::move(*html);
    }
    if (auto rtf = message.rtfBody())
        content.rtfBody = std::move(*rtf);
    const int attachments = message.attachmentCount();
    for (int i = 0; i < attachments; ++i)
        content.attachments << readAttachment(message.attachment(i));
    addItemFields(message_, Class(), content);
    return content;
}

} // namespace pendrel::outlook::pst
