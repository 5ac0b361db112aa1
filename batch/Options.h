#pragma once
// The command line of pendrel-export.
#include "printout/TimeZoneChoice.h"

#include <QString>
#include <QStringList>

namespace pendrel::batch {

enum class AttachmentMode { List, Embed, Save, Append };

struct Options {
    QStringList sources;
    QString output;
    bool tree = false;
    bool resume = false;
    AttachmentMode attachments = AttachmentMode::List;
    // The message each PDF was printed from, embedded in it as its source.
    bool embedOriginal = false;
    // Contacts, appointments, tasks, notes and distribution lists too, each
    // printed as its kind; by default only mail, as the windows export it.
    bool allItems = false;
    // "Page N of M" at the foot of every page of each PDF.
    bool pageNumbers = false;
    int jobs = 1;
    bool quiet = false;
    QString report;
    // The clock each message's time is printed by: by default the one the
    // message was written with, so a page shows the sender's own time.
    printout::TimeZoneChoice timeZone{printout::TimeZoneChoice::Kind::AsWritten, {}};
    bool help = false;
};

struct ParsedOptions {
    Options options;
    // Why the command line is not usable; empty when it is.
    QString error;
};

// arguments: without the program name. defaultJobs: the number of cores.
ParsedOptions parseOptions(const QStringList& arguments, int defaultJobs);

QString helpText();

} // namespace pendrel::batch
