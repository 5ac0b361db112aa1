// Message HTML through the cleaner: it must never crash, nothing that runs,
// refreshes or fetches from outside the message may survive it, and no message may
// cost more than the limits tools/dev sets on each run's time and memory.
#include "HtmlOracle.h"
#include "printout/MailHtml.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
    static const QList<mail::AttachmentContent> attachments = {
        {"logo.png", "logo@x", "image/png", QByteArray("\x89PNG\r\n\x1A\n....", 12), false, {}}};
    const QString html = QString::fromUtf8(expanded(data, size));
    printout::PagePictures pictures(attachments);
    const QString cleaned = printout::cleanMailHtml(html, pictures);
    const QString found = fuzz::unsafeContent(cleaned);
    if (!found.isEmpty()) {
        std::fprintf(stderr, "unsafe content survived: %s\n--- cleaned:\n%s\n",
                     found.toUtf8().constData(), cleaned.toUtf8().constData());
        std::abort();
    }
    return 0;
}
