#pragma once
// The messages of one source, in the source's own order, each read only when it
// is printed. A store is walked folder by folder: a folder's mail items, then its
// subfolders, the way they are kept in the file.
#include "batch/SourceKind.h"
#include "mail/ItemContent.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pendrel::batch {

struct SourceMessage {
    // The folder the message sits in below the store's top, "/"-separated
    // ("Inbox/Projects"); "" at the top.
    QString folder;
    // Reads the message; raises a Failure when it cannot.
    std::function<mail::ItemContent()> load;
};

struct ScannedSource {
    QString path;
    SourceKind kind = SourceKind::Unknown;
    // Why the source, or a part of it that no listed message stands for, cannot
    // be read; empty when all of it was. Messages that were read are still listed,
    // and a message known to be lost is listed as one whose load() fails.
    QString failure;
    // What was left out without being lost: items whose kind cannot be read (in
    // the stores seen, contacts and lists whose properties the reader does not
    // know) are not known to be mail.
    QString notice;
    std::vector<SourceMessage> messages;
    // What the messages read from while the run lasts: an open store, the private
    // folder a folder file was converted into.
    std::shared_ptr<void> keepAlive;
};

struct ScanSettings {
    // The converter that turns an Outlook Express folder file into message files.
    QString converter;
};

// Never raises: a source that cannot be read comes back with its failure.
ScannedSource scanSource(const QString& path, const ScanSettings& settings);

} // namespace pendrel::batch
