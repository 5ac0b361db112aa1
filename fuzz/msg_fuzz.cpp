// An Outlook message file (.msg) read whole, its attached messages within it
// too, as pendrel-export and the printout take it.
#include "platform/Failure.h"
#include "readers/msg/MsgFile.h"

#include <QByteArray>

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const mail::ItemContent item = readers::readMsgData(bytes, QStringLiteral("fuzz.msg"));
        qsizetype total = item.htmlBody.size() + item.plainBody.size() + item.rtfBody.size();
        for (const auto& attachment : item.attachments)
            total += attachment.data.size();
        (void)total;
    } catch (const Failure&) {
    }
    return 0;
}
