#pragma once
// --dedup: a message that is the same as an earlier one of the run (the same
// Message-ID and the same content) is exported once. What "the same content" is
// comes from the message alone (its header fields as read, its text, its
// attachments' bytes), never from where or when it was read, so every run and
// every shard of a run decides alike.
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace pendrel::batch {

// The normalised content of a message: the same for two copies of it, however
// each was stored (a store's item and the .eml taken out of it may differ in
// line ends and in surrounding white space, not in these).
QByteArray duplicateKey(const mail::ItemContent& content);

class Duplicates {
public:
    // The PDF of the earlier message with this key, or "" for the first with
    // it, which is then remembered under `pdf`.
    QString earlier(const QByteArray& key, const QString& pdf);

private:
    QHash<QByteArray, QString> first_;
};

} // namespace pendrel::batch
