#pragma once
// A delimited load file as review platforms read it: UTF-8 with a byte-order
// mark, fields separated by U+0014, each field between U+00FE marks, a line
// break inside a field written as U+00AE, lines ended by CR LF, and a first
// line of field names.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pendrel::batch {

inline constexpr char16_t kDatDelimiter = u'\u0014';
inline constexpr char16_t kDatQualifier = u'\u00FE';
inline constexpr char16_t kDatNewline = u'\u00AE';

// One field as written, marks included. A line break of any kind becomes one
// newline mark; a qualifier inside the text is doubled, as a quote is in CSV;
// a delimiter inside it (a control character no text needs) becomes a space,
// so that a reader that splits on delimiters alone still finds every field.
QString datField(const QString& text);

// The whole file: the names, then each row (as many fields as names).
QByteArray concordanceDat(const QStringList& names, const QList<QStringList>& rows);

} // namespace pendrel::batch
