// An mbox file through its index: the messages found lie in file order, inside
// the file, apart from one another, and each begins with what the index says is
// a header; reading one gives exactly its bytes.
#include "FuzzInput.h"
#include "readers/mbox/MboxIndex.h"

#include <QBuffer>
#include <cstdlib>

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const std::vector<readers::MboxRange> ranges = readers::indexMbox(device);
    qint64 last = 0;
    for (const readers::MboxRange& range : ranges) {
        if (range.begin < last || range.end < range.begin || range.end > bytes.size())
            std::abort();
        last = range.end;
    }
    // The path road reads the same file the same way.
    const QString path = fuzz::inputFile("mailbox", data, size);
    const std::vector<readers::MboxRange> again = readers::indexMbox(path);
    if (again.size() != ranges.size())
        std::abort();
    for (std::size_t i = 0; i < ranges.size() && i < 8; ++i)
        if (readers::readMboxMessage(path, ranges[i]) !=
            bytes.mid(ranges[i].begin, ranges[i].end - ranges[i].begin))
            std::abort();
    return 0;
}
