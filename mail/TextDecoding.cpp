#include "mail/TextDecoding.h"

#include "platform/LegacyText.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace pendrel::mail {

namespace {

// Browsers read every name of Latin-1 as Windows-1252: mail written on Windows
// says "iso-8859-1" and means the quotes and dashes of 0x80 to 0x9f.
QByteArray htmlCharsetName(const QByteArray& charset) {
    const QByteArray name = charset.trimmed().toLower();
    if (name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" || name == "l1" ||
        name == "cp1252" || name == "x-cp1252")
        return "windows-1252";
    return name;
}

} // namespace

bool isKnownCharset(const QByteArray& charset) {
    return !charset.isEmpty() && QStringDecoder(charset.constData()).isValid();
}

QString decodeMailText(const QByteArray& bytes, const QByteArray& charset) {
    if (!charset.isEmpty()) {
        // The bytes are the whole text: a sequence cut short at the end is an
        // error, not the start of more to come.
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    return platform::decodeLegacyText(bytes);
}

QByteArray declaredHtmlCharset(const QByteArray& html) {
    // Only the head of the document can declare it.
    static const QRegularExpression meta(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(html.left(8192));
    const auto match = meta.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString decodeHtml(const QByteArray& html, const QByteArray& charset) {
    if (html.startsWith("\xEF\xBB\xBF") || html.startsWith("\xFF\xFE") ||
        html.startsWith("\xFE\xFF")) {
        // The decoder the mark names drops the mark itself.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
        if (decoder.isValid())
            return decoder.decode(html);
    }
    const QByteArray name = isKnownCharset(charset) ? charset : declaredHtmlCharset(html);
    return decodeMailText(html, htmlCharsetName(name));
}

} // namespace pendrel::mail
