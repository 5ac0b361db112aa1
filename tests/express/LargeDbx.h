#pragma once
// A large Outlook Express folder file made from a real one: its messages copied
// over and over, each copy with blocks, an information object and an index entry
// of its own, so that undbx and the converter take seconds over it.
#include <QByteArray>

namespace pendrel::test {

// The folder file `source` with its messages repeated `copies` more times, or as
// many times as one index of two levels holds (2,601 messages).
QByteArray largeDbx(const QByteArray& source, int copies);

} // namespace pendrel::test
