#pragma once
// Text in the single-byte encoding of older files and interfaces (Windows-1252).
//
// Reading keeps every byte: valid UTF-8 is read as UTF-8, anything else as
// Windows-1252. Writing a single-byte text turns a character that Windows-1252
// cannot hold into "?", as the original conversion does.
#include <QByteArray>
#include <QString>

namespace pendrel::platform {

QString decodeWindows1252(const QByteArray& bytes);
QByteArray encodeWindows1252(const QString& text);
// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString decodeLegacyText(const QByteArray& bytes);

} // namespace pendrel::platform
