/*
 * Gives the compound-file reader one way to ask for bytes by offset, whatever holds them.
 * OpenFileSource seeks and reads through a QFile that it either borrows or owns, and MemorySource
 * copies out of a QByteArray. The three factory functions below are the only way to make either
 * one. Both check each request against a size they already know before touching any bytes.
 */
#include "readers/msg/cfb/Source.h"

#include "platform/Failure.h"

#include <QFile>
#include <cstring>

namespace pendrel::readers::cfb {

namespace {

// Reads through a file the caller opened (the kind probe's checked
// descriptor), or one it opens and owns.
class OpenFileSource final : public Source {
public:
    // The size is taken once, here, so a file that grows or shrinks afterwards is still checked
    // against its size at opening.
    explicit OpenFileSource(QFile& file) : file_(file), size_(file.size()) {}
    // owned_ is declared before file_, so it is set first and *owned_ is valid when file_ binds to
    // it; swapping the two fields would bind file_ to a null pointer.
    explicit OpenFileSource(std::unique_ptr<QFile> owned)
        : owned_(std::move(owned)), file_(*owned_), size_(file_.size()) {}
    qint64 size() const override { return size_; }
    bool read(qint64 offset, char* into, qint64 length) const override {
        // The check is written as length > size_ - offset so that offset + length cannot overflow:
        // with size 100, offset 90 and length 20, 20 > 10 refuses the read.
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
            return false;
        // Reading moves the file's position, which is no part of what it holds.
        return file_.seek(offset) && file_.read(into, length) == length;
    }

private:
    std::unique_ptr<QFile> owned_;
    QFile& file_;
    qint64 size_ = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 size() const override { return bytes_.size(); }
    bool read(qint64 offset, char* into, qint64 length) const override {
        if (offset < 0 || length < 0 || offset > bytes_.size() || length > bytes_.size() - offset)
            return false;
        // A zero-length read, even one exactly at the end, succeeds without touching into.
        if (length > 0)
            std::memcpy(into, bytes_.constData() + offset, static_cast<size_t>(length));
        return true;
    }

private:
    QByteArray bytes_;
};

} // namespace

// The file is opened here and owned by the source, so it closes with the source.
std::unique_ptr<Source> fileSource(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The file could not be opened (%1)").arg(file->errorString()));
    return std::make_unique<OpenFileSource>(std::move(file));
}

std::unique_ptr<Source> openFileSource(QFile& file) {
    return std::make_unique<OpenFileSource>(file);
}

std::unique_ptr<Source> memorySource(QByteArray bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

} // namespace pendrel::readers::cfb
