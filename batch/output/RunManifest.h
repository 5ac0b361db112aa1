#pragma once
// The record a run keeps in its output folder, so that a folder holds the PDFs
// of one run only: the version of the program and every option that changes a
// PDF's bytes, its name or its numbers (the sources and their order, --tree,
// --attachments, --embed-original, --items, --timezone, --paper, --page-numbers,
// --bates and the choice of messages, which numbers only the chosen ones).
// What only changes how a run goes (--jobs, --quiet, --report) or which of the
// run's PDFs it writes (--shard: every shard names and numbers as the whole run
// does) is not in it, so the shards of one run share one folder and one record.
//
// A run checks the folder before it writes anything there (the report
// included): --resume goes on only with a run of the same record, a run
// without it writes into an empty folder or one of the same run, and
// --overwrite takes over a folder of another run.
#include "batch/output/PdfFiles.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace pendrel::batch {

struct Options;

// Hidden, so that the folder's visible files stay the run's PDFs (and saved
// attachments).
inline constexpr char kRunManifestName[] = ".pendrel-run.json";

// Set in the record while a run with --overwrite replaces another run's files:
// until it has exported every message, a PDF of the other run may still stand
// under a name of this one, and --resume would take it for this run's.
inline constexpr char kOverwritingKey[] = "overwriting";

// This run's record; no time and nothing of the machine but the zone that
// --timezone local prints by.
QJsonObject runManifest(const Options& options, const QString& version);

// The record as the file holds it: indented JSON, keys in a fixed order.
QByteArray manifestBytes(const QJsonObject& manifest);

// The entries that differ, each named as the command line names it, with
// the folder's value and this run's: "--bates (ACME:1:6 there, XYZ:100:6 now)".
QStringList differingOptions(const QJsonObject& there, const QJsonObject& now);

// Why the run may not write into the folder (the output folder, open), or ""
// when it may. folderName: the folder as the messages name it.
QString runFolderRefusal(const OpenFolder& folder, const QString& folderName,
                         const QJsonObject& now, bool resume, bool overwrite);

// Writes the record when the folder does not hold it already, whole or not at
// all (as the PDFs are written). Returns "" or the reason it could not be.
QString keepRunManifest(const OpenFolder& folder, const QJsonObject& now);

} // namespace pendrel::batch
