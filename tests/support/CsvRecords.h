#pragma once
// A CSV text read as a spreadsheet reads it, written in the tests so that a
// report is checked by a parser of their own: records split into fields, a
// quoted field holding commas, doubled quotes and line breaks.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace pendrel::test {

inline QList<QStringList> csvRecords(const QString& text) {
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << std::exchange(field, {});
        } else if (c == '\n') {
            fields << std::exchange(field, {});
            records << std::exchange(fields, {});
        } else if (c != '\r') {
            field += c;
        }
    }
    return records;
}

} // namespace pendrel::test
