#pragma once
// What a printed PDF holds, read with poppler's tools, and a test fixture whose
// default printer is the PDF writer.
#include "support/AppHarness.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace pendrel::test {

bool havePopplerTools();
// The text of a PDF file (pdftotext, UTF-8).
QString pdfText(const QString& path);
// The sizes ("WxH") of the pictures in a PDF file, in order (pdfimages -list).
QStringList pdfImages(const QString& path);
// A PNG picture of one colour.
QByteArray pngBytes(int width, int height, QColor colour);

class PdfWriterTest : public ::testing::Test {
protected:
    AppHarness h;
    QString out = h.root.file("out");

    void SetUp() override;
    // Names the file of the next job in the driver's key; returns its path.
    QString nextPdf(const QString& name);
};

} // namespace pendrel::test
