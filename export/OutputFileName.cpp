/*
 * Joins the subject, "_", the sequence and ".pdf", then blanks each listed character. For example,
 * "a/b?" with 3 gives "a b _3.pdf".
 */
#include "export/OutputFileName.h"

namespace pendrel::pdfexport {

QString outputFileBaseName(const QString& subject, qint64 sequence) {
    return subject + QLatin1Char('_') + QString::number(sequence) + QStringLiteral(".pdf");
}

QString OutputFileName(const QString& subject, qint64 sequence) {
    QString name = outputFileBaseName(subject, sequence);
    for (const char16_t c : kReplacedInFileNames)
        name.replace(QChar(c), QLatin1Char(' '));
    return name;
}

} // namespace pendrel::pdfexport
