#include "batch/OutputNames.h"

#include "export/OutputFileName.h"
#include "platform/PdfWriterDriver.h"

#include <QDir>
#include <QFileInfo>

namespace pendrel::batch {

namespace {

constexpr int kMaxNameBytes = platform::PdfWriterDriver::kMaxNameBytes;

// Control characters (a tab or a line break in a subject, an escape) and the
// file-name rule's characters become blanks.
QString blankUnsafe(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    for (const char16_t c : pdfexport::kReplacedInFileNames)
        text.replace(QChar(c), QLatin1Char(' '));
    return text;
}

QString cutToBytes(QString text, int maxBytes) {
    while (text.toUtf8().size() > maxBytes) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

} // namespace

QString pdfFileName(const QString& subject, qint64 number) {
    return platform::fitFileName(blankUnsafe(pdfexport::OutputFileName(subject, number)),
                                 kMaxNameBytes);
}

QString safeFolderName(const QString& name) {
    QString safe = cutToBytes(blankUnsafe(name), kMaxNameBytes);
    if (safe.trimmed().isEmpty())
        return QStringLiteral("_");
    if (safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        return QString(safe).replace(QLatin1Char('.'), QLatin1Char('_'));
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

bool isInside(const QString& path, const QString& folder) {
    const QString top = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(top);
}

} // namespace pendrel::batch
