#pragma once
// Plain text from the other forms a message body may take: HTML in some
// character set, and RTF (including RTF that carries an HTML original).
#include <QByteArray>
#include <QString>

namespace pendrel::outlook {

// The character set name for a Windows code page ("windows-1252" for 1252,
// "utf-8" for 65001); empty for a code page without a known name.
QByteArray charsetForCodePage(int codePage);

// The character set that an HTML document declares in a <meta> element, as
// written there ("iso-8859-1"); empty when it declares none.
QByteArray declaredHtmlCharset(const QByteArray& html);

// HTML bytes as text: in charset when that is a known name, else in the
// charset the document declares, else UTF-8 when the bytes are valid UTF-8,
// else Windows-1252.
QString decodeHtml(const QByteArray& html, const QByteArray& charset);

// The text a reader sees in an HTML document: no markup, no scripts or styles,
// entities resolved, blanks collapsed, and line breaks ("\r\n") where
// paragraphs, line breaks, list items and table rows are.
QString htmlToText(const QString& html);

// The text of an RTF document: control words, groups that hold no text (font
// and colour tables, pictures, ...) and hidden destinations dropped; escaped
// characters decoded in the document's code page; "\r\n" for paragraph and
// line breaks. RTF that carries an HTML original gives the text of that HTML.
QString rtfToText(const QByteArray& rtf);

} // namespace pendrel::outlook
