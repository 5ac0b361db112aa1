/*
 * Reads the size and the bytes of the stream behind an Item that the caller keeps alive. readAll
 * refuses a declared size above the caller's limit before allocating anything. It then reads in a
 * loop until the buffer is full or the library gives nothing more.
 */
#include "readers/msg/olecf/Stream.h"

namespace pendrel::readers::olecf {

quint64 Stream::size() const {
    Error error;
    // The library reports the size as 32 bits, so a stream can claim at most 4294967295 bytes.
    uint32_t size = 0;
    if (libolecf_item_get_size(item_.get(), &size, error.out()) != 1)
        throw failure(QStringLiteral("The size of a stream could not be read"), error);
    return size;
}

QByteArray Stream::readAll(qint64 sizeLimit) const {
    const quint64 declared = size();
    // Checked before the buffer below is allocated, so a damaged size cannot make it ask for more
    // memory than the file could fill.
    if (declared > static_cast<quint64>(sizeLimit))
        throw Failure(QStringLiteral("The file is damaged: its stream \"%1\" claims %2 bytes, "
                                     "more than the file holds")
                          .arg(item_.name())
                          .arg(declared));
    QByteArray bytes(static_cast<qsizetype>(declared), '\0');
    qsizetype done = 0;
    Error error;
    while (done < bytes.size()) {
        // Each call reads at offset done, so a partial read resumes where the last one stopped.
        const ssize_t read = libolecf_stream_read_buffer_at_offset(
            item_.get(), reinterpret_cast<uint8_t*>(bytes.data()) + done,
            static_cast<size_t>(bytes.size() - done), done, error.out());
        if (read < 0)
            throw failure(QStringLiteral("The file is damaged: its stream \"%1\" could not be read")
                              .arg(item_.name()),
                          error);
        // A read of zero ends the loop early; the check after the loop turns that into a "cut
        // short" failure.
        if (read == 0)
            break;
        done += read;
    }
    if (done != bytes.size())
        throw Failure(QStringLiteral("The file is damaged: its stream \"%1\" is cut short, %2 "
                                     "of its %3 bytes are in the file")
                          .arg(item_.name())
                          .arg(done)
                          .arg(bytes.size()));
    return bytes;
}

} // namespace pendrel::readers::olecf
