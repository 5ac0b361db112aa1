#pragma once
// What a file that holds no mail is, in a few words from its first bytes, so
// that a folder source can say what it left out: "JPEG image", "text", ...
#include <QByteArray>
#include <QString>

namespace pendrel::batch {

// head: the file's first bytes (a few kilobytes are plenty). "empty file" for
// none, "unknown data" for what is recognised neither as a known format nor as
// text.
QString fileContentName(const QByteArray& head);

} // namespace pendrel::batch
