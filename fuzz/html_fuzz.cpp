// Message HTML through the cleaner: it must never crash, nothing that runs,
// refreshes or fetches from outside the message may survive it, and no message, nor
// any picture it shows, may cost more than the limits tools/dev sets on each run's
// time and memory.
#include "HtmlOracle.h"
#include "printout/MailHtml.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace pendrel;

namespace {

// Hostile messages are a few tags repeated many thousand times, which mutation of
// small inputs alone seldom reaches. A 0xFF byte (never part of UTF-8) ends a piece
// of the input, and the byte after it says how often that piece is written: 2 to the
// power of its low four bits. What comes out stays under 1 MB.
QByteArray expanded(const uint8_t* data, size_t size) {
    constexpr qsizetype kMaxSize = 1 << 20;
    QByteArray out;
    QByteArray piece;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF || i + 1 == size) {
            piece += static_cast<char>(data[i]);
            continue;
        }
        const qsizetype times = qsizetype(1) << (data[++i] & 0x0F);
        const qsizetype room = piece.isEmpty() ? 0 : (kMaxSize - out.size()) / piece.size();
        out += piece.repeated(std::min(times, room));
        piece.clear();
    }
    return out + piece.left(kMaxSize - out.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // After a 0xFE byte (never part of UTF-8 either) come the bytes of the message's
    // picture "cid:logo@x".
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0xFE, size));
    const size_t htmlSize = split ? static_cast<size_t>(split - data) : size;
    const QByteArray logo = split ? QByteArray(reinterpret_cast<const char*>(split + 1),
                                               static_cast<qsizetype>(size - htmlSize - 1))
                                  : QByteArray("\x89PNG\r\n\x1A\n....", 12);
    const QList<mail::AttachmentContent> attachments = {
        {"logo.png", "logo@x", "image/png", logo, false, {}, {}}};
    const QString html = QString::fromUtf8(expanded(data, htmlSize));
    printout::PagePictures pictures(attachments);
    const QString cleaned = printout::cleanMailHtml(html, pictures);
    // Each picture the page shows is decoded whole to 4 bytes a pixel, as the web
    // engine decodes it, with no limit of Qt's own: one that costs more than the
    // run's memory limit is a finding.
    QImageReader::setAllocationLimit(0);
    for (const platform::PagePicture& picture : pictures.shown()) {
        QBuffer buffer;
        buffer.setData(picture.data);
        buffer.open(QIODevice::ReadOnly);
        static_cast<void>(QImageReader(&buffer).read().convertToFormat(QImage::Format_ARGB32));
    }
    const QString found = fuzz::unsafeContent(cleaned);
    if (!found.isEmpty()) {
        std::fprintf(stderr, "unsafe content survived: %s\n--- cleaned:\n%s\n",
                     found.toUtf8().constData(), cleaned.toUtf8().constData());
        std::abort();
    }
    return 0;
}
