#pragma once
// The load files of a production, for a review platform to take the run's
// PDFs in as numbered documents: in the folder given,
//   loadfile.dat  one line per document (see ConcordanceDat.h, fields below),
//   loadfile.opt  one line per page (see OpticonOpt.h),
//   TEXT/         one text file per document, named by its first Bates number.
// Paths in them are relative to the folder and written with backslashes, as
// the platforms read them. Documents are listed in the order of their Bates
// numbers whatever order they finish in; the lists are written whole at the
// end of the run (an interrupted run's list names what was written), the text
// files as each document is done.
#include "batch/choice/BatesNumbers.h"
#include "mail/ItemContent.h"
#include "printout/TimeZoneChoice.h"

#include <QString>
#include <QStringList>
#include <map>

namespace pendrel::batch {

// One document of the production: a message's PDF, or one of its attachments
// made a document of its own after it. A family is a message and its
// attachment documents; each document names the pages of its whole family.
struct LoadDocument {
    // Pages counted from the run's first (see BatesNumbering::label()).
    qint64 firstPage = 0;
    qint64 pages = 0;
    qint64 familyFirstPage = 0;
    qint64 familyLastPage = 0;
    QString custodian;
    QString from;
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString dateSent; // ISO 8601 with its offset: 2014-09-26T01:27:34-03:00
    QString messageId;
    QString inReplyTo;
    QString folder;
    QString source;
    QString fileName;
    // Of the message as it was stored (the original): hex digests.
    QString sha256;
    QString md5;
    // Absolute paths; "" for a document with no file of its own beside it.
    QString nativePath;
    QString pdfPath;
    QString text;
};

// A message's document: its fields as its page shows them, and its text;
// the pages, paths and digests are the caller's to fill in. date: ISO 8601
// with its offset ("Z" for UTC), as the report writes it.
LoadDocument messageDocument(const mail::ItemContent& content, const QString& date,
                             const QString& folder, const QString& source, const QString& custodian,
                             const printout::TimeZoneChoice& zone);

// The load file's field names, in the order of its columns.
QStringList loadFileFields();

class LoadFiles {
public:
    // volume: the name the page list gives the production's volume.
    LoadFiles(const QString& folder, const BatesNumbering& bates, const QString& volume);
    // Makes the folder and its TEXT folder; the reason when it cannot.
    QString open();
    // The document at its place in the run (`order` grows with its Bates
    // numbers); its text file is written now. Returns why that failed, "".
    QString add(qint64 order, const LoadDocument& document);
    // A shard's lists are its part of the production's: each shard keeps its
    // own in the folder's .shards/, and the shard that finds every part there
    // writes the production's lists from them, in Bates order, as one whole
    // run would have.
    void setShard(int index, int count);
    // Writes the two lists; returns why that failed, "".
    QString finish();

private:
    // The production's lists from every shard's part, once all are there.
    QString mergeParts() const;
    QString relative(const QString& path) const;
    QString textName(const LoadDocument& document) const;

    QString folder_;
    BatesNumbering bates_;
    QString volume_;
    int shardIndex_ = 1;
    int shardCount_ = 1;
    // The documents without their text, by their place in the run.
    std::map<qint64, LoadDocument> documents_;
};

} // namespace pendrel::batch
