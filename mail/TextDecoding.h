#pragma once
// Message bytes as text. Mail names the character set of its text, and often
// names it wrongly or not at all; every reader of mail turns bytes into text
// here, so a message reads the same in the list, in its body text and in its
// printout, whichever source it came from.
#include <QByteArray>
#include <QString>

namespace pendrel::mail {

// Whether this character set name is one Qt can decode.
bool isKnownCharset(const QByteArray& charset);

// The one rule for the text of a message: in its declared character set when Qt
// knows that set and the bytes decode in it without error; otherwise as the
// platform reads legacy bytes (platform::decodeLegacyText): UTF-8 when the bytes
// are valid UTF-8, else Windows-1252. The fall-back never fails and keeps every
// byte, so an undeclared, unknown or wrong character set costs no text.
QString decodeMailText(const QByteArray& bytes, const QByteArray& charset);

// The character set that an HTML document declares in a <meta> element, as
// written there ("iso-8859-1"); empty when it declares none.
QByteArray declaredHtmlCharset(const QByteArray& html);

// An HTML body as text. Before the rule above, the steps a browser takes with
// HTML: a byte order mark names the encoding (and is not text); a character set
// that Qt does not know gives way to the one the document declares; Latin-1 is
// read as Windows-1252, which holds it.
QString decodeHtml(const QByteArray& html, const QByteArray& charset);

} // namespace pendrel::mail
