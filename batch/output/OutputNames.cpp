#include "batch/output/OutputNames.h"

#include "export/DriverFileSteps.h"
#include "platform/PdfWriterDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pendrel::batch {

namespace {

constexpr int kMaxNameBytes = platform::PdfWriterDriver::kMaxNameBytes;

// What the file-name rule blanks in a message's name is blanked in folder and
// attachment names too: the separators and reserved characters, control and
// format characters (among them the marks that turn the direction of the text),
// and the line and paragraph separators.
QString blankUnsafe(QStringView text) {
    return pdfexport::blankForFileName(text);
}

} // namespace

QString pdfFileName(const QString& subject, qint64 number) {
    return pdfexport::OutputFileName(subject, number);
}

QString safeFolderName(const QString& name) {
    // Blanking leaves at least one byte for two UTF-16 units, so what lies past
    // twice the cap never reaches the name and is not read.
    QString safe = platform::cutToUtf8Bytes(
        blankUnsafe(QStringView(name).left(2 * kMaxNameBytes + 2)), kMaxNameBytes);
    if (safe.trimmed().isEmpty())
        return QStringLiteral("_");
    // Not ".", "..", nor a hidden folder.
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('_');
    if (safe == QStringLiteral("_."))
        safe = QStringLiteral("__");
    return safe;
}

QString pdfPath(const QString& outputFolder, const QString& storeFolder, bool tree,
                const QString& subject, qint64 number) {
    QString path = QDir::cleanPath(outputFolder);
    if (tree && !storeFolder.isEmpty())
        for (const QString& part : storeFolder.split(QLatin1Char('/')))
            path += QLatin1Char('/') + safeFolderName(part);
    return path + QLatin1Char('/') + pdfFileName(subject, number);
}

QString attachmentFileName(const QString& pdfPath, const QString& attachmentName) {
    QString base = QFileInfo(pdfPath).fileName();
    base.chop(4); // ".pdf"
    QString own = QFileInfo(blankUnsafe(attachmentName)).fileName();
    if (own.trimmed().isEmpty())
        own = QStringLiteral("attachment");
    return platform::fitFileName(base + QLatin1Char('_') + own, kMaxNameBytes);
}

QString NameReservations::reserve(const QString& path, int maxBytes) {
    const QByteArray wanted = QFile::encodeName(path);
    if (!taken_.contains(wanted)) {
        taken_.insert(wanted);
        return path;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool typed = dot > 0 && name.size() - dot - 1 >= 1 && name.size() - dot - 1 <= 16;
    const QString extension = typed ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    // Every number tried for this name before was taken and stays taken: the
    // search goes on after the last one given, so a name wanted ten thousand
    // times costs ten thousand tries, not fifty million.
    int& next = nextNumber_[wanted + '\0' + QByteArray::number(maxBytes)];
    for (int n = qMax(next, 2);; ++n) {
        const QString tail = QLatin1Char('-') + QString::number(n) + extension;
        // As the file system gets it: a lone surrogate is three bytes there.
        const int room = maxBytes - static_cast<int>(QFile::encodeName(tail).size());
        const QString candidate = folder + platform::cutToUtf8Bytes(stem, room) + tail;
        if (!taken_.contains(QFile::encodeName(candidate))) {
            taken_.insert(QFile::encodeName(candidate));
            next = n + 1;
            return candidate;
        }
    }
}

bool isInside(const QString& path, const QString& folder) {
    const QString top = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(top);
}

} // namespace pendrel::batch
