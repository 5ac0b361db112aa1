#pragma once
// The files a run writes besides its PDFs and saved attachments (the report),
// checked before anything is read or written: a report named like a source
// would replace the mail before it is read. Such a file may not be a source,
// lie inside a folder source, be the output folder, or be another such file.
// Files are compared by what they are (device and inode: a hard link or a link
// to a source is that source) and by the path they have once every link in it
// is followed, for a file that does not exist yet.
//
// Inside the output folder such a file is the user's own choice (out/report.csv)
// and allowed, even where the output folder lies inside a folder source, whose
// walk leaves the output folder out: its name is reserved, so that no PDF or
// saved attachment of the run takes it (see namesTakenInOutput()).
#include <QList>
#include <QString>
#include <QStringList>

namespace pendrel::batch {

struct Options;

// A file the command line names for the run to write.
struct NamedOutput {
    QString option; // "--report"
    QString path;
};

// Every such file the options name; "-" (standard output) is none.
QList<NamedOutput> namedOutputs(const Options& options);

// Why the run must not start, naming the option and the paths; "" when it may.
QString outputConflict(const Options& options);

// The paths inside the output folder that the run's PDFs and saved attachments
// must leave alone: each named output and each source file lying there, as the
// run names the files it writes (outputFolder cleaned and absolute, then the
// path below it).
QStringList namesTakenInOutput(const Options& options, const QString& outputFolder);

} // namespace pendrel::batch
