#pragma once
// The names of converted messages in the output folder.
#include <QString>

namespace dbxtoeml {

// Longest name, in bytes, of a message file: the window's export copies a message
// file to its name with ".mht" added, and a clash adds "-N", both of which must
// still fit the file system's 255 bytes.
constexpr int kMaxMessageNameBytes = 240;

// "<folder file's base name>_<undbx's name>", so the messages of two folder files
// never share a name. A base name too long to fit is cut (on a character boundary)
// and followed by "~" and eight hexadecimal digits of a digest of the whole base
// name, so two long names that start alike stay apart.
QString messageFileName(const QString& dbxBaseName, const QString& messageName);

} // namespace dbxtoeml
