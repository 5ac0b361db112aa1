#include "readers/msg/cfb/Source.h"

#include "platform/Failure.h"

#include <QFile>
#include <cstring>

namespace pendrel::readers::cfb {

namespace {

class FileSource final : public Source {
public:
    explicit FileSource(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly))
            throw Failure(
                QStringLiteral("The file could not be opened (%1)").arg(file_.errorString()));
        size_ = file_.size();
    }
    qint64 size() const override { return size_; }
    bool read(qint64 offset, char* into, qint64 length) const override {
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
            return false;
        return file_.seek(offset) && file_.read(into, length) == length;
    }

private:
    // Reading moves the file's position, which is no part of what it holds.
    mutable QFile file_;
    qint64 size_ = 0;
};

class OpenFileSource final : public Source {
public:
    explicit OpenFileSource(QFile& file) : file_(file), size_(file.size()) {}
    qint64 size() const override { return size_; }
    bool read(qint64 offset, char* into, qint64 length) const override {
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
            return false;
        return file_.seek(offset) && file_.read(into, length) == length;
    }

private:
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
        if (length > 0)
            std::memcpy(into, bytes_.constData() + offset, static_cast<size_t>(length));
        return true;
    }

private:
    QByteArray bytes_;
};

} // namespace

std::unique_ptr<Source> fileSource(const QString& path) {
    return std::make_unique<FileSource>(path);
}

std::unique_ptr<Source> openFileSource(QFile& file) {
    return std::make_unique<OpenFileSource>(file);
}

std::unique_ptr<Source> memorySource(QByteArray bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

} // namespace pendrel::readers::cfb
