// Message HTML through the cleaner: it must never crash, and nothing that runs,
// refreshes or fetches from outside the message may survive it.
#include "HtmlOracle.h"
#include "printout/MailHtml.h"

#include <cstdio>
#include <cstdlib>

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QList<mail::AttachmentContent> attachments = {
        {"logo.png", "logo@x", "image/png", QByteArray("\x89PNG\r\n\x1A\n....", 12), false, {}}};
    const QString html =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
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
