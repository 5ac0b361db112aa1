#pragma once
// Plain text from the other forms a message body may take: HTML (as text, see
// mail/TextDecoding.h) and RTF (including RTF that carries an HTML original).
#include <QByteArray>
#include <QString>

namespace pendrel::outlook {

// The character set name for a Windows code page ("windows-1252" for 1252,
// "utf-8" for 65001); empty for a code page without a known name.
QByteArray charsetForCodePage(int codePage);

// The text a reader sees in an HTML document, read as the printout reads it
// (mail/HtmlParse.h): no markup, nothing the printout hides (scripts, styles, the
// title, comments, ...), character references resolved, blanks collapsed except
// where preformatted, and line breaks ("\r\n") where paragraphs, line breaks,
// list items and table rows are. A document too deep to parse gives its text
// without the tags, as written, as the printout shows it.
QString htmlToText(const QString& html);

// The text of an RTF document: control words, groups that hold no text (font
// and colour tables, pictures, ...) and hidden destinations dropped; escaped
// characters decoded in the document's code page; "\r\n" for paragraph and
// line breaks. RTF that carries an HTML original gives htmlToText() of that HTML.
QString rtfToText(const QByteArray& rtf);

} // namespace pendrel::outlook
