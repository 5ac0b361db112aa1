// A TNEF stream (winmail.dat) read as the files, bodies and subject it holds,
// and given to a message as its body.
#include "platform/Failure.h"
#include "readers/tnef/TnefStream.h"

#include <QByteArray>

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const readers::TnefContent tnef = readers::readTnef(bytes);
        mail::ItemContent content;
        readers::takeTnefBody(tnef, content);
    } catch (const Failure&) {
    }
    return 0;
}
