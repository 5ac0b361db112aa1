#pragma once
// What one source holds, item by item, in the source's own order: its mail
// messages, each read only when it is printed, and every other item or file,
// left out on purpose or lost, with why. A store is walked folder by folder: a
// folder's items, then its subfolders, the way they are kept in the file. A
// folder source is read as the mail folders it holds (see FolderWalk.h).
#include "batch/finish/OriginalMessage.h"
#include "batch/sources/SeenFiles.h"
#include "batch/sources/SourceKind.h"
#include "mail/ItemContent.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pendrel::batch {

struct SourceMessage {
    // The folder the message sits in as --tree mirrors it, "/"-separated: a
    // store's messages below a top folder named after the store file
    // ("archive/Inbox/Projects"); "" at the top.
    QString folder;
    // Reads the message; raises a Failure when it cannot.
    std::function<mail::ItemContent()> load;
    // The file the message is read from when that is not the source itself (a
    // store or message file found in a folder source).
    QString file;
    // The message's bytes as they were read, for --embed-original; empty for a
    // store's item, which has none and is rebuilt from its content. Raises a
    // Failure when they cannot be read.
    std::function<OriginalMessage()> original = {};
    // `folder` below the store's top folder ("Inbox/Projects"); for a message
    // of no store, the same as `folder`.
    QString folderInStore = {};
};

// An item or file of a source that gives no message to print.
struct SourceEntry {
    enum class Outcome {
        LeftOut, // on purpose: not mail, given twice, ...
        Failed,  // lost: what it held cannot be read
    };
    Outcome outcome = Outcome::LeftOut;
    QString file; // as SourceMessage::file
    QString folder;
    // What the item calls itself (a contact's name), when it says.
    QString subject;
    // "not mail: contact", "given twice: same file as ...", or the failure.
    // What a left-out item is comes before the first ": " ("not mail").
    QString reason;
    // Stands before messages[before] in the source's order; messages.size():
    // after the last message.
    std::size_t before = 0;
    // Never opened, and not to be, even to name it: a link leading out of the
    // source, a special file.
    bool unopened = false;
};

struct ScannedSource {
    QString path;
    SourceKind kind = SourceKind::Unknown;
    // Why the source, or a part of it that no listed message stands for, cannot
    // be read; empty when all of it was. Messages that were read are still listed,
    // and a message known to be lost is listed as one whose load() fails.
    QString failure;
    std::vector<SourceMessage> messages;
    std::vector<SourceEntry> others;
    // What the messages read from while the run lasts: open stores, the private
    // folders folder files were converted into.
    std::shared_ptr<void> keepAlive;
};

struct ScanSettings {
    // The converter that turns an Outlook Express folder file into message files.
    QString converter;
    // A store's contacts, appointments, tasks, notes and distribution lists are
    // listed to print as well, not left out.
    bool allItems = false;
};

// The sources of one run, read one after the other: a file or folder reached a
// second time (by another path, a link, or inside a folder source) is left out
// as given twice, and each store gets a top folder of its own.
class SourceScanner {
public:
    explicit SourceScanner(ScanSettings settings);
    // What the run writes (`what`: "the output folder", "the report"): a folder
    // source that holds it lists it as the run's own and never reads it back.
    void addOwn(const QString& path, const QString& what) { seen_.addOwn(path, what); }
    // Never raises: a source that cannot be read comes back with its failure.
    ScannedSource scan(const QString& path);

private:
    void scanFound(ScannedSource& source, const QString& path, const QString& read,
                   const QString& folder);
    // path: what to read; shown: how the report names it ("" for the source).
    void scanFile(ScannedSource& into, const QString& path, const QString& shown,
                  const QString& folder, SourceKind kind);
    QString storeFolder(const QString& folder, const QString& path);

    ScanSettings settings_;
    SeenFiles seen_;
    QSet<QString> storeFolders_;
};

// One source on its own.
ScannedSource scanSource(const QString& path, const ScanSettings& settings);

} // namespace pendrel::batch
