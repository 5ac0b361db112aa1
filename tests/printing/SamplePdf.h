#pragma once
#include <QByteArray>
#include <QString>

namespace pendrel::test {

// A one-page PDF holding the text, rendered by Qt.
QByteArray samplePdf(const QString& text);
// The text of a PDF file as pdftotext reads it; "" when pdftotext is missing.
QString pdfText(const QString& path);
bool havePdfToText();

} // namespace pendrel::test
