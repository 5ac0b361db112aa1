#include "batch/report/ConcordanceDat.h"

#include <QRegularExpression>

namespace pendrel::batch {

QString datField(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    QString field = text;
    field.replace(lineBreak, QString(QChar(kDatNewline)));
    field.replace(QChar(kDatDelimiter), QLatin1Char(' '));
    field.replace(QChar(kDatQualifier), QString(2, QChar(kDatQualifier)));
    return QChar(kDatQualifier) + field + QChar(kDatQualifier);
}

namespace {

QString datLine(const QStringList& fields) {
    QStringList written;
    written.reserve(fields.size());
    for (const QString& field : fields)
        written << datField(field);
    return written.join(QChar(kDatDelimiter)) + QStringLiteral("\r\n");
}

} // namespace

QByteArray concordanceDat(const QStringList& names, const QList<QStringList>& rows) {
    QString text = QString(QChar(0xFEFF)) + datLine(names);
    for (const QStringList& row : rows)
        text += datLine(row);
    return text.toUtf8();
}

} // namespace pendrel::batch
