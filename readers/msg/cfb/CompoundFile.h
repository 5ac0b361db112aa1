#pragma once
// A compound file opened for reading: its sectors, its directory, and the bytes
// of its streams. Reading is linear in the file: the tables are sized by the
// file, each directory entry is placed once, and a stream is refused when it
// claims more bytes than the file holds or sectors another stream holds, so
// the bytes handed out over all streams are bounded by the file's size.
#include "platform/Failure.h"
#include "readers/msg/cfb/Directory.h"
#include "readers/msg/cfb/Sectors.h"
#include "readers/msg/cfb/Source.h"

#include <QByteArray>
#include <memory>

namespace pendrel::readers::cfb {

class CompoundFile {
public:
    // Reads the header, tables and directory. Throws Failure with the reason
    // when the source is no compound file or is damaged.
    explicit CompoundFile(std::unique_ptr<Source> source);

    qint64 size() const { return source_->size(); }
    const Directory& directory() const { return directory_; }
    // The bytes of the stream of this directory entry. Throws Failure when the
    // stream is damaged or shares sectors with another.
    QByteArray read(quint32 stream) const;

private:
    QByteArray readMini(quint32 stream, const DirectoryEntry& entry) const;
    Failure chainFailure(quint32 stream, const ChainFault& fault) const;

    std::unique_ptr<Source> source_;
    Sectors sectors_;
    Directory directory_;
    // The sectors of the mini stream (the root entry's data), found once.
    mutable std::optional<std::vector<quint32>> miniStream_;
};

} // namespace pendrel::readers::cfb
