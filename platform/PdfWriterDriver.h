#pragma once
// The PDF writer's driver: it turns each print job into a PDF file at the path
// that the current user's "OutputFile" value under Software\Tarnwick PDF Writer
// names at the moment it takes the job. When "BypassSaveAs" is not "1" it asks
// for the path with a save dialog that starts from "OutputFile".
//
// A file is written beside its target under a short temporary name of its own and
// renamed into place, so no half PDF ever stands under the final name. A symbolic
// link standing at the target is replaced by the file, and the driver says so in
// its own message box: the file the link points to is never written. A name
// longer than the file system allows is shortened before its final "_N.pdf", so
// the PDF is not lost and names stay unique. When a file cannot be written the
// driver says so in its own message box, naming the path and the system's reason
// ("No space left on device").
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"

#include <functional>

namespace pendrel::platform {

// Writes all the bytes to an open file: 0, or the system's error number.
using FileWriteCall = std::function<int(int fd, const QByteArray& bytes)>;
int writeAllBytes(int fd, const QByteArray& bytes);

class PdfWriterDriver final : public PrintTarget {
public:
    static inline const QString kKey = QStringLiteral("Software\\Tarnwick PDF Writer");
    // The longest file name the file system takes, in bytes.
    static constexpr int kMaxNameBytes = 255;

    // Tests give a write that fails as a full disk does.
    PdfWriterDriver(Registry& registry, UserInterface& ui, FileWriteCall write = writeAllBytes)
        : registry_(registry), ui_(ui), write_(std::move(write)) {}

    // Never raises: a job that cannot be written is reported to the user.
    void print(const PrintJob& job) override;

    // Where the last job landed ("" when none was written).
    const QString& lastWrittenPath() const { return lastWritten_; }

private:
    QString readValue(const QString& name);
    void report(const QString& path, const QString& reason);

    Registry& registry_;
    UserInterface& ui_;
    FileWriteCall write_;
    QString lastWritten_;
};

// The path with its file name cut to at most maxBytes bytes of UTF-8, keeping a
// final "_N.pdf" (or the extension) whole and never splitting a character.
QString fitFileName(const QString& path, int maxBytes = PdfWriterDriver::kMaxNameBytes);

// The longest start of text that takes at most maxBytes bytes of UTF-8, never
// splitting a character; reads no further into text than that.
QString cutToUtf8Bytes(QStringView text, int maxBytes);

// Writes bytes to a temporary file beside the path and renames it into place (over
// a link at the path, not through it). Returns "" on success, otherwise the reason.
QString writeFileAtomically(const QString& path, const QByteArray& bytes,
                            const FileWriteCall& write = writeAllBytes);

} // namespace pendrel::platform
