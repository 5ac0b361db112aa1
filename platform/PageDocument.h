#pragma once
// A document for the browser page held wholly in memory: its HTML text and the
// pictures it refers to. Each picture is named by a digest of its bytes and served
// at pictureAddress(name), so a document that shows one picture a thousand times
// holds its bytes once, and a name can never show another picture's bytes.
#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace pendrel::platform {

// The scheme under which the browser page serves what it holds in memory.
inline constexpr char kPageScheme[] = "pendrel-page";

struct PagePicture {
    QByteArray mimeType;
    QByteArray data;
};

// A file the page stands for without printing it whole.
struct PageFile {
    QString name;
    QByteArray mimeType;
    QByteArray data;
};

struct PageDocument {
    QString html;
    // By name (pictureName()).
    QHash<QString, PagePicture> pictures;
    // Where the page shows the message otherwise than the message has it (its HTML
    // printed as text, pictures left out), for whoever keeps a record of the print.
    QStringList notes;
    // What the page prints only in part (a body or a header line longer than one
    // printout holds), whole, for a caller that can keep it with the print.
    QList<PageFile> partlyPrinted;

    // The name of a picture with these bytes.
    static QString pictureName(const QByteArray& data) {
        return QString::fromLatin1(
            QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    }
    // The address at which the page serves the picture of this name.
    static QUrl pictureAddress(const QString& name) {
        return QUrl(QStringLiteral("%1://picture/%2").arg(QLatin1String(kPageScheme), name));
    }
    // The picture name in an address from pictureAddress(); "" for any other address.
    static QString pictureNameOf(const QUrl& address) {
        if (address.scheme() != QLatin1String(kPageScheme) || address.host() != u"picture")
            return {};
        const QString path = address.path();
        return path.startsWith(u'/') && path.indexOf(u'/', 1) < 0 ? path.mid(1) : QString();
    }
};

} // namespace pendrel::platform
