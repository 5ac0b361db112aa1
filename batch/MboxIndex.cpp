// GMime (through glib) names a member "signals", which Qt defines as a word of its
// own: GMime comes before any Qt header.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "batch/MboxIndex.h"

#include "platform/Failure.h"

#include <QFile>
#include <fcntl.h>
#include <mutex>

namespace pendrel::batch {

namespace {

// Deleter that releases one GObject reference when an Owned pointer goes away.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using Owned = std::unique_ptr<T, Unref>;

} // namespace

std::vector<MboxRange> indexMbox(const QString& path) {
    static std::once_flag once;
    // call_once keeps GMime's setup to a single call, even when several threads index at once.
    std::call_once(once, [] { g_mime_init(); });
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of any program started while it is open.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot read %1: %2")
                          .arg(path, QString::fromLocal8Bit(strerror(errno))));
    // The stream owns the descriptor from here on.
    Owned<GMimeStream> stream(g_mime_stream_fs_new(fd));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MBOX);
    // Messages are split at the "From " lines, not by their Content-Length headers.
    g_mime_parser_set_respect_content_length(parser.get(), FALSE);

    std::vector<MboxRange> ranges;
    while (!g_mime_parser_eos(parser.get())) {
        // Each message is parsed in full but freed at the end of its loop pass; only the ranges
        // are kept.
        Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
        if (!message)
            break;
        MboxRange range;
        range.begin = g_mime_parser_get_headers_begin(parser.get());
        range.end = g_mime_parser_tell(parser.get());
        // An empty range is dropped.
        if (range.end > range.begin)
            ranges.push_back(range);
    }
    return ranges;
}

QByteArray readMboxMessage(const QString& path, const MboxRange& range) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(range.begin))
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.read(range.end - range.begin);
    // A short read means the file is now shorter than when it was indexed.
    if (bytes.size() != range.end - range.begin)
        throw Failure(QStringLiteral("%1 ended early (it changed while it was read)").arg(path));
    return bytes;
}

} // namespace pendrel::batch
