#pragma once
// One PDF made of a message's printout followed by the pages of its appended
// attachments, with an outline (the reader's bookmarks) that names the message
// at its first page and each attachment at its own, an attached message's
// attachments nested under it. The result goes on to stablePdf() like any
// printout, so page numbers and metadata cover every page.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace pendrel::batch {

struct AssembledPart {
    QString title;
    // 1 below the message, 2 below an attachment of level 1, ...
    int level = 1;
    QByteArray pdf;
    // Whether its pages come from outside (an attached PDF, a converted
    // document) and lose their active content (see ActiveContent.h) before
    // they are copied; the program's own printouts keep their links.
    bool fromOutside = true;
};

// An empty printout makes a file of the parts alone, its first part's pages
// under messageTitle (an attachment made a document of its own).
// messageTitle: the outline's first entry ("(no subject)" when empty). A part
// whose pages cannot be read is left out and named in `failures` (by its
// position, with the reason); so is one whose active content cannot be
// removed, and one whose pages copy but cannot be written. `cleaned` gets the position of each part
// appended whose active content was removed. Raises a Failure when the printout cannot be read or
// the result written.
QByteArray assemblePdf(const QByteArray& printout, const QString& messageTitle,
                       const QList<AssembledPart>& parts,
                       QMap<qsizetype, QString>* failures = nullptr,
                       QList<qsizetype>* cleaned = nullptr);

} // namespace pendrel::batch
