#include "batch/choice/Duplicates.h"

#include <QCryptographicHash>

namespace pendrel::batch {

namespace {

// Line ends and runs of white space as one space, no space at either end.
QByteArray normalised(const QString& text) {
    return text.simplified().toUtf8();
}

} // namespace

QByteArray duplicateKey(const mail::ItemContent& content) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto field = [&](const QByteArray& value) {
        // Each field with its length, so that no two sets of fields run together
        // into the same bytes.
        hash.addData(QByteArray::number(value.size()) + ':');
        hash.addData(value);
    };
    field(normalised(content.messageId));
    field(normalised(content.senderName));
    field(normalised(content.senderEmailAddress).toLower());
    field(normalised(content.to));
    field(normalised(content.cc));
    field(normalised(content.subject));
    const QDateTime when = content.sentOn.isValid() ? content.sentOn : content.receivedTime;
    field(when.isValid() ? QByteArray::number(when.toSecsSinceEpoch()) : QByteArray());
    field(normalised(content.plainBody));
    field(normalised(QString::fromUtf8(content.htmlBody)));
    for (const mail::AttachmentContent& attachment : content.attachments) {
        field(normalised(attachment.fileName));
        // A store's attached message has no bytes until it is rebuilt: its own
        // content stands for them, else two letters that differ only in what
        // they forward would be taken for one.
        if (attachment.data.isEmpty() && attachment.embeddedContent)
            field(duplicateKey(*attachment.embeddedContent));
        else if (attachment.data.isEmpty() && attachment.embeddedItem)
            field(normalised(attachment.embeddedSubject));
        else
            field(QCryptographicHash::hash(attachment.data, QCryptographicHash::Sha256));
    }
    return hash.result();
}

QString Duplicates::earlier(const QByteArray& key, const QString& pdf) {
    const auto found = first_.constFind(key);
    if (found != first_.constEnd())
        return *found;
    first_.insert(key, pdf);
    return {};
}

} // namespace pendrel::batch
