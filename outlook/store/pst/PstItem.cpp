/*
 * Presents one message of a store through the automation Item interface. Each getter first checks
 * that the store is still open, then wraps the held pff::Item in a new ItemProperties and passes
 * it to a shared helper that derives the value. content() joins the shared message content with
 * the fields of non-mail item classes, and PrintOut hands that result to the store's print
 * service.
 */
#include "outlook/store/pst/PstItem.h"

#include "outlook/Errors.h"
#include "outlook/ItemClass.h"
#include "outlook/store/EntryId.h"
#include "outlook/store/MessageClass.h"
#include "outlook/store/MessageContent.h"
#include "outlook/store/PropertyTags.h"
#include "outlook/store/pst/ItemProperties.h"
#include "outlook/store/pst/ItemFields.h"

namespace pendrel::outlook::pst {

namespace {

Failure printingUnavailable() {
    return Failure(QStringLiteral("Printing is not available"), errors::kFailed);
}

} // namespace

// Two cases are told apart: a library failure while counting record sets is reported as damaged
// properties with the library's text appended, while a count of 0 is reported as missing data with
// a not-found code.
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

int PstItem::Class() {
    store_->checkOpen();
    // An item without a message class property is classified from an empty string.
    return itemClassOf(ItemProperties(message_).text(tags::kMessageClass).value_or(QString()));
}

QDateTime PstItem::ReceivedTime() {
    store_->checkOpen();
    return receivedTimeOf(ItemProperties(message_));
}

QString PstItem::SenderName() {
    store_->checkOpen();
    return senderNameOf(ItemProperties(message_));
}

QString PstItem::SenderEmailAddress() {
    store_->checkOpen();
    return senderAddressOf(ItemProperties(message_));
}

QString PstItem::SenderEmailType() {
    store_->checkOpen();
    return senderAddressTypeOf(ItemProperties(message_));
}

QString PstItem::subject() {
    store_->checkOpen();
    return subjectOf(ItemProperties(message_));
}

QString PstItem::Body() {
    store_->checkOpen();
    return bodyTextOf(ItemProperties(message_));
}

QString PstItem::EntryID() {
    store_->checkOpen();
    // The entry ID pairs the store's key with the message's node, which is what GetItemFromID uses
    // to find the store and then the node again.
    return formatEntryId({store_->key(), message_.identifier()});
}

void PstItem::PrintOut() {
    store_->checkOpen();
    const auto& printing = store_->printService();
    // A store without a print service makes PrintOut throw rather than do nothing.
    if (!printing)
        throw printingUnavailable();
    printing->printItem(content());
}

mail::ItemContent PstItem::content() {
    store_->checkOpen();
    mail::ItemContent content = itemContentOf(ItemProperties(message_));
    // Class() checks the store and reads the message class once more; addItemFields then fills
    // kind and fields on top of the message content.
    addItemFields(message_, Class(), content);
    return content;
}

} // namespace pendrel::outlook::pst
