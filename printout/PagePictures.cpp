/*
 * Resolves the pictures a message refers to into pictures the printout page serves, and keeps the
 * page's picture budget. A "cid:" reference is matched to an attachment, and a "data:image/"
 * address is decoded. Both then go through add(), which caches each key's answer and counts
 * identical bytes only once. add() also checks size, count and pixel limits, reading the pixel
 * count from the header without decoding the image. Shown pictures are kept with a media type,
 * omitted ones are kept by name, and forgetAll() clears all of it.
 */
#include "printout/PagePictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

namespace pendrel::printout {

namespace {

using mail::AttachmentContent;

// For example, " <a@b> " becomes "a@b"; a lone angle bracket is kept.
QString withoutAngles(QString id) {
    id = id.trimmed();
    if (id.startsWith(u'<') && id.endsWith(u'>'))
        id = id.mid(1, id.size() - 2).trimmed();
    return id;
}

// The unsigned number of `bytes` bytes at `at`, least significant first.
qint64 littleEndian(const QByteArray& data, int at, int bytes) {
    // Reads the highest byte first and shifts it up. For example, the bytes 10 02 give 0x0210 =
    // 528.
    qint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | quint8(data[at + i]);
    return value;
}

// The canvas a WebP file declares (lossy, lossless or extended, animated ones
// too), which no image reader of Qt's own reads.
qint64 webpPixels(const QByteArray& data) {
    // The furthest read is three bytes at offset 27, so 30 bytes are needed.
    if (data.size() < 30)
        return 0;
    const QByteArray chunk = data.mid(12, 4);
    // The width and height less one are stored in 24 bits each. For example, the bytes FF 01 00
    // give 511 + 1 = 512.
    if (chunk == "VP8X")
        return (littleEndian(data, 24, 3) + 1) * (littleEndian(data, 27, 3) + 1);
    if (chunk == "VP8L") {
        const qint64 bits = littleEndian(data, 21, 4);
        // The width and height less one are packed in 14 bits each. For example, bits = 0x0013C27F
        // gives (0x027F + 1) * (0x4F + 1) = 640 * 80.
        return ((bits & 0x3FFF) + 1) * ((bits >> 14 & 0x3FFF) + 1);
    }
    if (chunk == "VP8 ")
        return (littleEndian(data, 26, 2) & 0x3FFF) * (littleEndian(data, 28, 2) & 0x3FFF);
    return 0;
}

// The pixels a picture's header declares, read without decoding it; 0 when no
// reader here knows its format (the engine's decoders are then the only judge). A
// PNG's header is read here: libpng writes to standard error about every damaged
// one it is given, and the batch run's output is no place for that.
qint64 declaredPixels(const QByteArray& data) {
    // IHDR must be the first chunk, with the big-endian width at 16 and height at 20. For example,
    // 640 by 480 gives 307200.
    if (data.startsWith("\x89PNG\r\n\x1A\n")) {
        if (data.size() < 24 || data.mid(12, 4) != "IHDR")
            return 0;
        const auto be32 = [&](int at) {
            return qint64(quint8(data[at])) << 24 | qint64(quint8(data[at + 1])) << 16 |
                   qint64(quint8(data[at + 2])) << 8 | qint64(quint8(data[at + 3]));
        };
        return be32(16) * be32(20);
    }
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return webpPixels(data);
    // QImageReader::size() reads only the header. An unknown format gives an invalid size, and so
    // 0.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return 0;
    // Widened before multiplying, so that large sides cannot overflow int.
    return qint64(size.width()) * size.height();
}

} // namespace

PagePictures::PagePictures(const QList<AttachmentContent>& attachments, PictureLimits limits)
    : attachments_(attachments), limits_(limits) {}

PictureReference PagePictures::byContentId(const QString& reference) {
    // Drops the four characters "cid:", then percent-decodes. For example, "cid:logo%40x" looks up
    // "logo@x".
    const QString id =
        withoutAngles(QUrl::fromPercentEncoding(reference.trimmed().mid(4).toUtf8()));
    const qsizetype index = findAttachment(id);
    if (index < 0)
        return {};
    // The attachment is marked inlined even if add() goes on to omit its picture.
    inlined_.insert(index);
    const AttachmentContent& attachment = attachments_[index];
    QString name = attachment.fileName.trimmed();
    if (name.isEmpty())
        name = withoutAngles(attachment.contentId);
    return add(attachment.data, attachment.mimeType, name,
               QStringLiteral("attachment:%1").arg(index));
}

PictureReference PagePictures::byDataAddress(const QString& address) {
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0 || !address.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return {};
    const QString head = address.left(comma).toLower();
    const QByteArray payload = address.mid(comma + 1).toLatin1();
    const bool base64 = head.endsWith(QLatin1String(";base64"));
    // A data address larger than the limit decodes to more than the limit's worth
    // only when it is not base64; decode either way and judge the bytes.
    const QByteArray data =
        base64 ? QByteArray::fromBase64(payload) : QByteArray::fromPercentEncoding(payload);
    if (data.isEmpty())
        return {};
    // Drops "data:" and keeps the text up to the first ';'. For example, "data:image/png;base64"
    // gives "image/png".
    const QString type = head.mid(5).section(u';', 0, 0).trimmed();
    // Counts every call that gets this far. A repeated address still moves the number on, though
    // its cached reference keeps the first name.
    const QString name = QStringLiteral("picture %1 (%2)").arg(++dataPictures_).arg(type);
    // The key is built from the bytes, so the same picture in two addresses gets one reference.
    return add(data, type, name,
               QStringLiteral("data:") + platform::PageDocument::pictureName(data));
}

PictureReference PagePictures::add(const QByteArray& data, QString type, const QString& name,
                                   const QString& key) {
    const auto known = known_.constFind(key);
    if (known != known_.constEnd())
        return *known;

    PictureReference reference;
    reference.name = name;
    const QString pictureName = platform::PageDocument::pictureName(data);
    // Bytes already shown under another key add nothing to the count or to the page's pixels.
    const bool alreadyShown = shown_.contains(pictureName);
    const qint64 pixels = alreadyShown || data.size() > limits_.maxBytes ? 0 : declaredPixels(data);
    // The byte limit holds even for bytes already shown. For example, with maxPictures 2 and two
    // distinct pictures shown, a third distinct one is omitted.
    if (data.size() > limits_.maxBytes ||
        (!alreadyShown && (shown_.size() >= limits_.maxPictures || pixels > limits_.maxPixels ||
                           pagePixels_ + pixels > limits_.maxPagePixels))) {
        reference.kind = PictureReference::Kind::Omitted;
        omittedNames_.append(name);
    } else {
        pagePixels_ += pixels;
        type = type.trimmed().toLower();
        // A declared type that is not image/... or that holds a space is replaced by the sniffed
        // type, or by application/octet-stream.
        if (!type.startsWith(u"image/") || type.contains(u' ')) {
            const QString sniffed = sniffImageType(data);
            type = sniffed.isEmpty() ? QStringLiteral("application/octet-stream") : sniffed;
        }
        reference.kind = PictureReference::Kind::Shown;
        reference.address = platform::PageDocument::pictureAddress(pictureName).toString();
        shown_.insert(pictureName, {type.toLatin1(), data});
    }
    // Omitted answers are cached as well, so a refused picture is judged only once.
    known_.insert(key, reference);
    return reference;
}

qsizetype PagePictures::findAttachment(const QString& id) const {
    if (id.isEmpty())
        return -1;
    // For example, "image001.png@01AB" also tries "image001.png" against file names.
    const QString beforeAt = id.section(u'@', 0, 0);
    // Exact content id first, then in any case, then by file name.
    const auto search = [&](auto matches) -> qsizetype {
        for (qsizetype i = 0; i < attachments_.size(); ++i)
            if (!attachments_[i].embeddedItem && !attachments_[i].data.isEmpty() &&
                matches(attachments_[i]))
                return i;
        return -1;
    };
    qsizetype found =
        search([&](const AttachmentContent& a) { return withoutAngles(a.contentId) == id; });
    if (found < 0)
        found = search([&](const AttachmentContent& a) {
            return withoutAngles(a.contentId).compare(id, Qt::CaseInsensitive) == 0;
        });
    if (found < 0)
        found = search([&](const AttachmentContent& a) {
            return !a.fileName.isEmpty() &&
                   (a.fileName.compare(id, Qt::CaseInsensitive) == 0 ||
                    a.fileName.compare(beforeAt, Qt::CaseInsensitive) == 0);
        });
    return found;
}

QString sniffImageType(const QByteArray& data) {
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (data.startsWith("BM"))
        return QStringLiteral("image/bmp");
    if (data.startsWith(QByteArray("\0\0\1\0", 4)))
        return QStringLiteral("image/x-icon");
    if (data.startsWith("II*") || data.startsWith("MM\0*"))
        return QStringLiteral("image/tiff");
    // The SVG test looks only at the first 1024 bytes, trimmed.
    const QByteArray head = data.left(1024).trimmed();
    if ((head.startsWith("<svg") || head.startsWith("<?xml")) && head.contains("<svg"))
        return QStringLiteral("image/svg+xml");
    return {};
}

void PagePictures::forgetAll() {
    shown_.clear();
    known_.clear();
    omittedNames_.clear();
    inlined_.clear();
    // Reset as well, so the next data picture is numbered 1 again.
    dataPictures_ = 0;
    pagePixels_ = 0;
}

} // namespace pendrel::printout
