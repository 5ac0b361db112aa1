// A PDF's metadata and its stable bytes: dates as the message wrote them, XMP
// that stays well-formed whatever a subject holds, and nothing of the renderer's
// time or identifier left in the written file.
#include "batch/finish/PdfMetadata.h"

#include "batch/finish/StablePdf.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

using namespace pendrel;
using namespace pendrel::batch;

namespace {

// A PDF as one run of a renderer gives it: with the time of that run and a
// document identifier of its own.
QByteArray rendered(const std::string& time, const std::string& id) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Hello"));
    }
    QPDF pdf;
    pdf.processMemoryFile("rendered", bytes.constData(), static_cast<size_t>(bytes.size()));
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Producer", QPDFObjectHandle::newString("Renderer"));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(time));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(time));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
    QPDFObjectHandle ids = QPDFObjectHandle::newArray();
    ids.appendItem(QPDFObjectHandle::newString(id));
    ids.appendItem(QPDFObjectHandle::newString(id));
    pdf.getTrailer().replaceKey("/ID", ids);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

std::string infoText(QPDF& pdf, const char* key) {
    QPDFObjectHandle value = pdf.getTrailer().getKey("/Info").getKey(key);
    return value.isString() ? value.getUTF8Value() : std::string("(none)");
}

} // namespace

TEST(BatchPdfMetadata, DatesKeepTheirOffsetAndALocalTimeIsWrittenInUtc) {
    const QDateTime written(QDate(2014, 9, 26), QTime(1, 27, 34), QTimeZone(-3 * 3600));
    EXPECT_EQ(pdfDate(written), "D:20140926012734-03'00'");
    EXPECT_EQ(xmpDate(written), "2014-09-26T01:27:34-03:00");
    const QDateTime india(QDate(2020, 2, 29), QTime(23, 5, 0), QTimeZone(5 * 3600 + 1800));
    EXPECT_EQ(pdfDate(india), "D:20200229230500+05'30'");
    // Whatever zone the machine is in, the same instant gives the same bytes.
    const QDateTime local = written.toLocalTime();
    EXPECT_EQ(pdfDate(local), "D:20140926042734Z");
    EXPECT_EQ(xmpDate(local), "2014-09-26T04:27:34Z");
    EXPECT_TRUE(pdfDate(QDateTime()).isEmpty());
    EXPECT_TRUE(xmpDate(QDateTime()).isEmpty());
}

TEST(BatchPdfMetadata, TheXmpPacketStaysWellFormedWhateverTheMessageHolds) {
    mail::ItemContent content;
    content.subject = QStringLiteral("A < B & \"C\" > D\x01\x1b end ") + QChar(0xD800) +
                      QStringLiteral(" \u65e5\u672c");
    content.senderName = QStringLiteral("Ann & Co");
    content.senderEmailAddress = QStringLiteral("ann@example.org");
    content.messageId = QStringLiteral("x<y>@example.org");
    const PdfMetadata m = metadataOf(content, QStringLiteral("archive/Inbox"));
    EXPECT_EQ(m.author, QStringLiteral("Ann & Co <ann@example.org>"));
    EXPECT_TRUE(m.creator.startsWith("pendrel-export "));
    EXPECT_TRUE(m.producer.startsWith("Pendrel "));

    QXmlStreamReader xml(xmpPacket(m));
    QStringList seen;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("li"))
            seen << xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(seen, QStringList({QStringLiteral("A < B & \"C\" > D\uFFFD\uFFFD end \uFFFD "
                                                "\u65e5\u672c"),
                                 m.author, QStringLiteral("archive/Inbox")}));
}

TEST(BatchPdfMetadata, TheWrittenPdfHoldsTheMessagesMetadataAndNoTraceOfTheRender) {
    PdfMetadata m;
    m.title = QStringLiteral("Quarterly \u65e5\u672c");
    m.author = QStringLiteral("Ann <ann@example.org>");
    m.creator = QStringLiteral("pendrel-export 9");
    m.producer = QStringLiteral("Pendrel 9");
    mail::AttachmentContent file;
    file.fileName = QStringLiteral("note.txt");
    file.data = "A note.";
    const QByteArray first = rendered("D:20250101000000Z", "first run");
    const QByteArray second = rendered("D:20990101000000Z", "second run");
    const QByteArray once = stablePdf(first, m, {file});
    EXPECT_TRUE(stablePdf(second, m, {file}) == once)
        << "the renderer's time or identifier is left";

    QPDF pdf;
    pdf.processMemoryFile("stable", once.constData(), static_cast<size_t>(once.size()));
    EXPECT_EQ(infoText(pdf, "/Title"), m.title.toStdString());
    EXPECT_EQ(infoText(pdf, "/Producer"), "Pendrel 9");
    // No date when the message has none, never the export's.
    EXPECT_EQ(infoText(pdf, "/CreationDate"), "(none)");
    EXPECT_EQ(infoText(pdf, "/ModDate"), "(none)");
    EXPECT_FALSE(once.contains("D:20")) << "a date is left in the file";

    m.date = QDateTime(QDate(2024, 1, 1), QTime(10, 0), QTimeZone::utc());
    const QByteArray dated = stablePdf(first, m, {});
    EXPECT_TRUE(dated != once);
    QPDF again;
    again.processMemoryFile("dated", dated.constData(), static_cast<size_t>(dated.size()));
    EXPECT_EQ(infoText(again, "/CreationDate"), "D:20240101100000Z");
    EXPECT_EQ(infoText(again, "/ModDate"), "D:20240101100000Z");
}
