#pragma once
// A compound file opened with libolecf for reading, owned and closed here.
#include "readers/msg/olecf/Item.h"

#include <QByteArray>
#include <QString>
#include <libolecf.h>

namespace pendrel::readers::olecf {

class File {
public:
    // Opens the file at path; throws Failure with the library's reason when it
    // is not a compound file or cannot be read.
    explicit File(const QString& path);
    // Opens a compound file held in memory (an attachment of another message).
    static File fromBytes(const QByteArray& bytes);
    ~File();
    File(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File& operator=(File&&) = delete;

    // The size of the file: no stream it holds is larger.
    qint64 size() const { return size_; }
    Item root() const;

private:
    File() = default;
    void open(const QByteArray& localPath);

    libolecf_file_t* file_ = nullptr;
    bool open_ = false;
    qint64 size_ = 0;
    // The memory file of fromBytes(); -1 for a file on disk.
    int memory_ = -1;
};

} // namespace pendrel::readers::olecf
