// An Outlook message file (.msg) read whole, its attached messages within it
// too, as pendrel-export and the printout take it, through the compound-file
// reader of readers/msg/cfb. The seeds (bench/readers/msg_shapes_bench.py
// --write-seeds) hold the shapes that reader bounds, small: streams sharing a
// chain of sectors, many directory entries and recipients, storages nested
// past the depth it allows, a file of 4096-byte sectors. tools/dev runs this
// target with a time and memory limit per input far below the bound of a
// whole run, so that an input costing more than its size allows is a finding.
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
