/*
 * Makes the names and paths of what a run writes. PDF names come from the export's file-name rule.
 * Folder and attachment names have unsafe characters blanked and are cut to the writer's byte
 * limit. isInside tells whether a path lies below a folder.
 */
#include "batch/OutputNames.h"

#include "export/DriverFileSteps.h"
#include "platform/PdfWriterDriver.h"

#include <QDir>
#include <QFileInfo>

namespace pendrel::batch {

namespace {

constexpr int kMaxNameBytes = platform::PdfWriterDriver::kMaxNameBytes;

// What the file-name rule blanks in a message's name is blanked in folder and
// attachment names too: the separators and reserved characters, control
// characters, and the marks that turn the direction of the text.
QString blankUnsafe(QString text) {
    static const QString reserved = QStringLiteral("/\\*:?<>|");
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // These are the left-to-right and right-to-left marks, the embeddings and overrides, and
        // the isolates.
        const bool turnsDirection = u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                                    (u >= 0x2066 && u <= 0x2069);
        if (c.category() == QChar::Other_Control || reserved.contains(c) || turnsDirection)
            c = QLatin1Char(' ');
    }
    return text;
}

QString cutToBytes(QString text, int maxBytes) {
    // Whole UTF-16 units are taken off the end until the UTF-8 form fits. If a high surrogate is
    // left last, its pair was cut, so it goes too. A 4-byte emoji is therefore dropped whole,
    // never half.
    while (text.toUtf8().size() > maxBytes) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

} // namespace

QString pdfFileName(const QString& subject, qint64 number) {
    return pdfexport::OutputFileName(subject, number);
}

QString safeFolderName(const QString& name) {
    QString safe = cutToBytes(blankUnsafe(name), kMaxNameBytes);
    // A name that is empty or all blanks becomes "_".
    if (safe.trimmed().isEmpty())
        return QStringLiteral("_");
    // "." and ".." would name the folder itself or its parent, so they become "_" and "__".
    if (safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        return QString(safe).replace(QLatin1Char('.'), QLatin1Char('_'));
    return safe;
}

QString pdfPath(const QString& outputFolder, const QString& storeFolder, bool tree,
                const QString& subject, qint64 number) {
    QString path = QDir::cleanPath(outputFolder);
    // Each part is made safe on its own. "a/../b" cannot climb out, since ".." becomes "__", and
    // an empty part in "a//b" becomes "_".
    if (tree && !storeFolder.isEmpty())
        for (const QString& part : storeFolder.split(QLatin1Char('/')))
            path += QLatin1Char('/') + safeFolderName(part);
    return path + QLatin1Char('/') + pdfFileName(subject, number);
}

QString attachmentFileName(const QString& pdfPath, const QString& attachmentName) {
    QString base = QFileInfo(pdfPath).fileName();
    // The path is expected to end in ".pdf", so four characters are taken off.
    base.chop(4); // ".pdf"
    QString own = QFileInfo(blankUnsafe(attachmentName)).fileName();
    if (own.trimmed().isEmpty())
        own = QStringLiteral("attachment");
    return platform::fitFileName(base + QLatin1Char('_') + own, kMaxNameBytes);
}

bool isInside(const QString& path, const QString& folder) {
    // The trailing "/" keeps "/out2" from counting as inside "/out". The folder itself is not
    // inside either.
    const QString top = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(top);
}

} // namespace pendrel::batch
