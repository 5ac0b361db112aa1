#pragma once
// The reads that only a stream answers: its size and its bytes.
#include "readers/msg/olecf/Item.h"

#include <QByteArray>

namespace pendrel::readers::olecf {

class Stream {
public:
    explicit Stream(const Item& item) : item_(item) {}

    quint64 size() const;
    // The whole stream. Throws Failure when it claims more than sizeLimit
    // bytes (no stream is larger than the file that holds it) or cannot be read
    // whole.
    QByteArray readAll(qint64 sizeLimit) const;

private:
    const Item& item_;
};

} // namespace pendrel::readers::olecf
