// A message file read whole with GMime, as it is laid out for printing.
#include "FuzzInput.h"
#include "platform/Failure.h"
#include "readers/eml/EmlMessage.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::inputFile("message.eml", data, size);
    try {
        const mail::ItemContent item = readers::readEmlMessage(path);
        qsizetype total = item.htmlBody.size() + item.plainBody.size();
        for (const auto& attachment : item.attachments)
            total += attachment.data.size();
        (void)total;
    } catch (const Failure&) {
    }
    return 0;
}
