#pragma once
// The pictures one printout shows. A message refers to its pictures as "cid:ID"
// (an attachment) or carries them as "data:image/..." addresses; either way each
// distinct picture is kept once and served to the page by reference, so a picture
// costs its size once however often the message shows it. A picture over the size
// or pixel limits, or beyond the number or pixels a page may hold, is not shown: the
// page gets a placeholder and the header block names it.
#include "mail/ItemContent.h"
#include "platform/PageDocument.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace pendrel::printout {

// What one page may show. The web engine decodes a picture whole, at some 8 bytes a
// pixel for the printout's process tree, whatever the size of its file: a 20,000 by
// 20,000 PNG of 1 MB costs gigabytes. The pixel counts are read from the pictures'
// headers before anything is decoded. 50 megapixels is more than the photographs
// of cameras and phones as they send them (12 to 48); 100 megapixels a page is two
// of the largest, and keeps the page's pictures well under a gigabyte.
struct PictureLimits {
    qint64 maxBytes = 50LL * 1024 * 1024;
    int maxPictures = 500;
    qint64 maxPixels = 50'000'000;
    qint64 maxPagePixels = 100'000'000;
};

// What a reference to a picture comes to.
struct PictureReference {
    enum class Kind {
        Shown,   // served at `address`
        Omitted, // too large or one too many: shown as a placeholder named `name`
        Missing, // no picture by that reference
    };
    Kind kind = Kind::Missing;
    QString address;
    QString name;
};

class PagePictures {
public:
    explicit PagePictures(const QList<mail::AttachmentContent>& attachments,
                          PictureLimits limits = {});

    // A "cid:ID" reference: the attachment whose content id is ID (exactly, then in
    // any case, with or without "<>", percent-encoded or not), else whose file name
    // is ID or ID's part before "@".
    PictureReference byContentId(const QString& reference);
    // A "data:image/...;base64,..." or percent-encoded "data:image/..." address.
    PictureReference byDataAddress(const QString& address);

    // The pictures shown, by name, for the page.
    const QHash<QString, platform::PagePicture>& shown() const { return shown_; }
    // The names of the pictures not shown, in the order first met.
    const QStringList& omitted() const { return omittedNames_; }
    // The positions of the attachments the message showed (or tried to show) as
    // pictures.
    const QSet<qsizetype>& inlined() const { return inlined_; }

    // As before the first reference: for a page that ends up showing none of them.
    void forgetAll();

private:
    PictureReference add(const QByteArray& data, QString type, const QString& name,
                         const QString& key);
    qsizetype findAttachment(const QString& id) const;

    const QList<mail::AttachmentContent>& attachments_;
    PictureLimits limits_;
    QHash<QString, platform::PagePicture> shown_;
    QHash<QString, PictureReference> known_; // by attachment position or data digest
    QStringList omittedNames_;
    QSet<qsizetype> inlined_;
    int dataPictures_ = 0;
    qint64 pagePixels_ = 0;
};

// The MIME type of a picture from its first bytes ("" when not a picture we know).
QString sniffImageType(const QByteArray& data);

} // namespace pendrel::printout
