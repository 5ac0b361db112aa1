#pragma once
// The message list of the Outlook Express window: the "From", "To", "Subject" and
// "Date" header lines of every converted .eml file, one row per dated message.
#include "core/AppContext.h"
#include "core/CheckList.h"

#include <QString>
#include <QStringList>

namespace pendrel::express {

// The whole text of a file. "" when the file does not exist; "empty file" when it
// is 0 bytes long. A file whose first byte is 0xFF or 0xFE is read as UTF-16
// little-endian, two bytes per character, its byte-order mark kept as the first
// character (an odd last byte is dropped). Anything else is read as legacy text
// (UTF-8 when valid, otherwise Windows-1252). Raises a Failure when the file
// cannot be opened or read.
QString ReadFileText(const QString& path);

// The value of the first line of the text that starts with name + ":" (case
// matters), with the spaces around it removed (tabs stay); "" when no line does.
// Lines end at CR LF only. The whole text is searched, so a body line counts when
// the header block lacks the name. Every value but the "Date" one is read as the
// user reads it: a folded value is unfolded (a CR LF before a blank goes) and its
// encoded words are decoded (see decodeEncodedWords); the date stays as written
// on its line.
QString GetData(core::AppContext& ctx, const QString& text, const QString& name);

// Appends one row per .eml file of the folder that has a "Date" line: the "From"
// value as the row's text and "To", "Subject" and "Date" as its sub-items, with
// the file's name appended to emlFileNames, so row k belongs to name k. Files
// come in the listing's order; a file that cannot be read is reported and adds
// nothing. Nothing already in the lists is removed.
void ParseEMLFiles(core::AppContext& ctx, const QString& folder, core::CheckList& list,
                   QStringList& emlFileNames);

} // namespace pendrel::express
