#pragma once
// Where the bytes of a compound file come from: a file on disk, read a sector
// at a time (so that telling a message file by its directory reads no more than
// that), or bytes already in memory (a message attached to another).
#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

namespace pendrel::readers::cfb {

class Source {
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // Copies length bytes from offset into `into`; false when the file does not
    // hold them all.
    virtual bool read(qint64 offset, char* into, qint64 length) const = 0;
};

// Throws Failure when the file cannot be opened.
std::unique_ptr<Source> fileSource(const QString& path);
// A file the caller opened and checked, read through that same descriptor; it
// must outlive the source.
std::unique_ptr<Source> openFileSource(QFile& file);
std::unique_ptr<Source> memorySource(QByteArray bytes);

} // namespace pendrel::readers::cfb
