#include "batch/sources/FileContent.h"

#include <QStringDecoder>
#include <array>
#include <utility>

namespace pendrel::batch {

namespace {

// Text: no zero byte, valid UTF-8 (ASCII included), and few control
// characters besides line breaks and tabs.
bool looksLikeText(const QByteArray& head) {
    if (head.contains('\0'))
        return false;
    // A head cut inside a character still reads as text.
    QByteArray whole = head;
    while (!whole.isEmpty() && (uchar(whole.back()) & 0xC0) == 0x80)
        whole.chop(1);
    if (!whole.isEmpty() && uchar(whole.back()) >= 0xC0)
        whole.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(whole);
    if (utf8.hasError())
        return false;
    qsizetype control = 0;
    for (const QChar c : text)
        control += c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f';
    return control * 100 <= text.size();
}

} // namespace

QString fileContentName(const QByteArray& head) {
    if (head.isEmpty())
        return QStringLiteral("empty file");
    static const std::array<std::pair<QByteArray, const char*>, 14> kMagic{{
        {QByteArray("\xFF\xD8\xFF"), "JPEG image"},
        {QByteArray("\x89PNG\r\n\x1A\n"), "PNG image"},
        {QByteArray("GIF8"), "GIF image"},
        {QByteArray("%PDF-"), "PDF document"},
        {QByteArray("PK\x03\x04"), "ZIP archive"},
        {QByteArray("\x1F\x8B"), "gzip archive"},
        {QByteArray("BZh"), "bzip2 archive"},
        {QByteArray("\xFD"
                    "7zXZ"),
         "xz archive"},
        {QByteArray("7z\xBC\xAF\x27\x1C"), "7-Zip archive"},
        {QByteArray("Rar!"), "RAR archive"},
        {QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), "OLE compound document"},
        {QByteArray("\x7F"
                    "ELF"),
         "program"},
        {QByteArray("SQLite format 3"), "SQLite database"},
        {QByteArray("// <!-- <mdb:mork"), "mail folder index"},
    }};
    for (const auto& [magic, name] : kMagic) {
        if (head.startsWith(magic))
            return QString::fromLatin1(name);
    }
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("WebP image");
    if (looksLikeText(head))
        return QStringLiteral("text");
    return QStringLiteral("unknown data");
}

} // namespace pendrel::batch
