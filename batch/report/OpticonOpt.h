#pragma once
// A page cross-reference as review platforms read it: one line per page,
//   KEY,VOLUME,PATH,Y,,,PAGES
// KEY the page's Bates number, PATH the document's PDF (a platform loads a
// multi-page file once and takes its pages in order), "Y" and the document's
// page count on its first page only, the other pages' break and count empty.
// Lines end with CR LF; text is UTF-8 without a byte-order mark.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pendrel::batch {

struct OpticonDocument {
    // The key of each page, in order.
    QStringList pageKeys;
    QString path;
};

// The format has no quoting: a document whose path or keys hold a comma or a
// line break cannot be listed without pointing at another file; it is left
// out and its path added to `unlisted`. In the volume's name such a character
// becomes a space.
QByteArray opticonOpt(const QString& volume, const QList<OpticonDocument>& documents,
                      QStringList* unlisted);

} // namespace pendrel::batch
