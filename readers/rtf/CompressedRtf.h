#pragma once
// The RTF body as message files keep it: a 16-byte header (the size of what
// follows it, the size of the RTF, the form, a checksum) and then either the
// RTF as it is ("MELA") or the RTF compressed against a dictionary that starts
// out holding the words every RTF document begins with ("LZFu").
#include <QByteArray>

namespace pendrel::readers {

// The RTF text. Throws Failure, naming what is wrong, when the header is
// short or names another form, when the sizes do not agree with the bytes,
// or when the compressed bytes do not give the RTF size the header declares.
QByteArray decompressRtf(const QByteArray& stored);

} // namespace pendrel::readers
