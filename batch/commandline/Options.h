#pragma once
// The command line of pendrel-export.
#include "batch/choice/BatesNumbers.h"
#include "batch/choice/MessageChoice.h"
#include "batch/render/Paper.h"
#include "printout/TimeZoneChoice.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pendrel::batch {

enum class AttachmentMode { List, Embed, Save, Append, Documents };

struct Options {
    QStringList sources;
    QString output;
    bool tree = false;
    bool resume = false;
    // The output folder may hold another run's files: this run's replace those
    // of the same names, and its record replaces that run's.
    bool overwrite = false;
    AttachmentMode attachments = AttachmentMode::List;
    // The message each PDF was printed from, embedded in it as its source.
    bool embedOriginal = false;
    // Contacts, appointments, tasks, notes and distribution lists too, each
    // printed as its kind; by default only mail, as the windows export it.
    bool allItems = false;
    // The paper the printouts, stand-in pages and stamps are laid out on.
    Paper paper = Paper::A4;
    // "Page N of M" at the foot of every page of each PDF.
    bool pageNumbers = false;
    // Every PDF made for archives as they keep documents (PDF/A-3b).
    bool pdfa = false;
    // Bates numbers over the whole run, one per page, in message order.
    std::optional<BatesNumbering> bates;
    // Each PDF named after its first Bates number (ABC000001.pdf) rather than
    // its subject.
    bool nameBates = false;
    // The folder for the production's load files (see LoadFiles.h); "" for none.
    QString loadFile;
    // Whose mail it is, for the load file.
    QString custodian;
    // A first pass that counts each message's pages into this folder and
    // writes no PDF (see PageCounts.h); "" for a run that writes.
    QString countPages;
    // The folder of a counting pass's counts, which number a shard's pages
    // as the whole run's; "" for none.
    QString countedPages;
    // The messages asked for; the others are left out as filtered.
    MessageChoice choice;
    // A message the same as an earlier one of the run is exported once.
    bool dedup = false;
    // Run `shardIndex` of `shardCount` (1-based): its share of the whole run's
    // messages, numbered and named as the whole run numbers and names them.
    int shardIndex = 1;
    int shardCount = 1;
    // The sources are reports of one run's shards, merged to standard output.
    bool mergeReports = false;
    int jobs = 1;
    bool quiet = false;
    // One line per tenth of the run on standard error when it is no terminal.
    bool progress = false;
    QString report;
    // The clock each message's time is printed by: by default the one the
    // message was written with, so a page shows the sender's own time.
    printout::TimeZoneChoice timeZone{printout::TimeZoneChoice::Kind::AsWritten, {}};
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    // Why the command line is not usable; empty when it is.
    QString error;
};

// arguments: without the program name. defaultJobs: the number of cores.
// Long options take "--name VALUE" or "--name=VALUE" and may be shortened to
// any start that names one option; short ones take "-j 2" or "-j2" and may be
// bundled ("-qj2").
ParsedOptions parseOptions(const QStringList& arguments, int defaultJobs);

QString helpText();

} // namespace pendrel::batch
