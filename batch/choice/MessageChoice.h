#pragma once
// Which messages a run is asked for: the folders (--folder), the dates
// (--since, --until) and a text (--find), as a user chooses mail by hand. A
// message left out by them is reported "left out: filtered" with the rule it
// failed, and takes no number: the run is numbered as if it held only the
// chosen messages.
#include "mail/ItemContent.h"
#include "printout/TimeZoneChoice.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace pendrel::batch {

// A folder glob: "*" and "?" within one folder name, "**" across any number of
// folders ("Inbox/**" is the Inbox and all below it), compared without regard
// to case as Outlook names folders.
class FolderPattern {
public:
    explicit FolderPattern(const QString& glob);
    bool matches(const QString& folder) const;

private:
    QRegularExpression expression_;
};

struct MessageChoice {
    QStringList folders; // globs; any one matching chooses
    std::optional<QDate> since;
    std::optional<QDate> until;
    QString find;

    bool any() const { return !folders.isEmpty() || since || until || !find.isEmpty(); }
    // Whether choosing needs the message read (its date, its text), not only
    // where it sits.
    bool needsContent() const { return since || until || !find.isEmpty(); }
};

// Why the message at `folder` (as --tree mirrors it) or `folderInStore` (the
// same below its store's top folder) is left out by where it sits; nullopt when
// it is chosen.
std::optional<QString> leftOutByFolder(const MessageChoice& choice, const QString& folder,
                                       const QString& folderInStore);

// Why the message is left out by its date or text; nullopt when it is chosen.
// The date is the one its page prints (sent, else received) on the run's clock.
std::optional<QString> leftOutByContent(const MessageChoice& choice,
                                        const mail::ItemContent& content,
                                        const printout::TimeZoneChoice& clock);

} // namespace pendrel::batch
