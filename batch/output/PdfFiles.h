#pragma once
// The PDF files of a run: whether one already standing is complete, putting a
// message's attachments inside its PDF, and writing a file so that its final
// name only ever holds the whole of it. Every file and folder below the output
// folder is opened through the output folder's descriptor without following a
// link: a link planted there is replaced (a file) or refused (a folder), never
// followed.
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class QPDF;

namespace pendrel::batch {

// A folder opened for the files of a run; closed with the object.
class OpenFolder {
public:
    OpenFolder() = default;
    explicit OpenFolder(int fd) : fd_(fd) {}
    OpenFolder(OpenFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    ~OpenFolder();
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens top (the folder the user named: links in its own path are the user's
// choice) and below it the folders of relative ("Inbox/Projects", "" for top
// itself), making those that are missing. Nothing below top is followed if it
// is a link: *reason then says which name is one and the folder is not open.
OpenFolder openFolderBelow(const QString& top, const QString& relative, QString* reason);

// Whether the file is a whole PDF: it starts as one, its last line is "%%EOF",
// and the PDF library reads its cross-reference and pages without a complaint.
// A file cut short or overwritten in the middle is not.
// A link standing under the name is not.
bool isCompletePdf(const QString& path);
bool isCompletePdf(const OpenFolder& folder, const QString& name);

// The PDF with every attachment that has content embedded as a file of its own
// (under its file name; a name used twice, or one the PDF already holds such as
// the original message's, gets " (2)", ...). Attached messages
// have no file content and stay listed in the header block only. Raises a
// Failure when the PDF cannot be read or written.
QByteArray embedAttachments(const QByteArray& pdf,
                            const QList<mail::AttachmentContent>& attachments);
// The same into an open PDF; returns how many files were embedded. Each file
// carries its size and checksum, no time: the same attachment gives the same
// bytes on every run. Raises what the PDF library raises.
int embedFiles(QPDF& pdf, const QList<mail::AttachmentContent>& attachments);

// The document as bytes. deterministicId: the file identifier derived from the
// content, so the same document gives the same bytes. Raises what the PDF
// library raises.
QByteArray writtenPdf(QPDF& pdf, bool deterministicId);

// Writes bytes under a hidden temporary name in the folder and renames it to
// name (over a link standing there, not through it). The file is flushed to
// the disk before the rename and the folder after it, so that after a power
// loss the name holds the whole file or what it held before. Returns "" on
// success, otherwise the reason; on failure nothing is left under either name.
QString writeWholeFile(const OpenFolder& folder, const QString& name, const QByteArray& bytes);
// The same for several files of one folder (names[i] holds contents[i]), all
// flushed to the disk before any takes its name (many of them with one sync of
// the file system) and the folder once after. On failure *failed is the index
// of the file that could not be written, and none of the files is left.
QString writeWholeFiles(const OpenFolder& folder, const QList<QString>& names,
                        const QList<QByteArray>& contents, qsizetype* failed);
// The same for a path whose folder stands.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// Removes a file of the folder (a link itself, never what it points to).
void removeFile(const OpenFolder& folder, const QString& name);

// Removes the temporary files that writeWholeFile left in folder when its
// process was killed (those of processes that no longer run).
void removeAbandonedTemporaries(const OpenFolder& folder);
void removeAbandonedTemporaries(const QString& folder);

} // namespace pendrel::batch
