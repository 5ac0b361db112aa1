// A message file through the reader of the message list: its whole text, then the
// header lines the list shows.
#include "FuzzContext.h"
#include "FuzzInput.h"
#include "express/EmlHeaders.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzContext context;
    const QString path = fuzz::inputFile("message.eml", data, size);
    const QString text = express::ReadFileText(path);
    for (const char* name : {"Date", "To", "From", "Subject"})
        express::GetData(context.ctx, text, QString::fromLatin1(name));
    return 0;
}
