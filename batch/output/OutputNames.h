#pragma once
// Where each message's PDF goes. The file name is the one the windows give (the
// subject, "_", the running number, ".pdf", with / \ * : ? < > | as blanks);
// control characters become blanks too and a name too long for the file system
// is shortened before its "_N.pdf". With the tree, each store folder becomes a
// sub-folder made safe the same way. Whatever a subject or a folder name holds,
// the path stays inside the output folder.
#include <QHash>
#include <QSet>
#include <QString>

namespace pendrel::batch {

// The PDF's file name.
QString pdfFileName(const QString& subject, qint64 number);

// One folder name made safe to create: no separators or control characters, not
// "." or "..", not empty, not longer than the file system allows.
QString safeFolderName(const QString& name);

// outputFolder + the safe sub-folders of storeFolder ("Inbox/Projects") when
// tree is set + pdfFileName().
QString pdfPath(const QString& outputFolder, const QString& storeFolder, bool tree,
                const QString& subject, qint64 number);

// The file name an attachment is saved under beside its PDF: the PDF's name
// without ".pdf", "_", and the attachment's own name made safe ("attachment"
// when it has none).
QString attachmentFileName(const QString& pdfPath, const QString& attachmentName);

// The PDFs and saved attachments of one run share one namespace: each file is
// given its name here, in the messages' order, before anything is written, so
// no file of the run takes another's name, and the same run gives the same
// names again (for --resume).
class NameReservations {
public:
    // The path itself when no earlier file of the run has it, otherwise the path
    // with "-2", "-3", ... before its extension, the name cut so that it still
    // takes at most maxBytes bytes.
    QString reserve(const QString& path, int maxBytes);

private:
    // By the bytes the file system gets: two texts that encode alike (broken
    // UTF-16 among them) are one name.
    QSet<QByteArray> taken_;
    // By wanted path and cap: the number the next "-N" for it starts from.
    QHash<QByteArray, int> nextNumber_;
};

// Whether path lies below folder once "." and ".." are resolved.
bool isInside(const QString& path, const QString& folder);

} // namespace pendrel::batch
