#pragma once
// Header text as the user reads it: the encoded words of a header value (the
// "=?charset?Q?...?=" and "=?charset?B?...?=" forms of mail headers) decoded into
// Unicode.
#include <QString>

namespace pendrel::express {

// The value with every well-formed encoded word decoded in its declared character
// set. Blanks between two adjacent encoded words go; words of one character set
// in a row are converted together, so a character split across them survives.
// A word whose character set is unknown, whose payload is broken, or whose bytes
// are not valid in its character set stays as written. Control characters that a
// decoded word carries (line breaks, NUL, ESC ...) become blanks: a header value
// is one line of text.
QString decodeEncodedWords(const QString& value);

} // namespace pendrel::express
