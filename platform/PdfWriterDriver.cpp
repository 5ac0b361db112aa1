#include "platform/PdfWriterDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace pendrel::platform {

QString fitFileName(const QString& path, int maxBytes) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    if (name.toUtf8().size() <= maxBytes)
        return path;
    // Keep the tail that makes the name unique and typed.
    static const QRegularExpression numberedTail(QStringLiteral("_\\d+\\.[^.]*$"));
    static const QRegularExpression extension(QStringLiteral("\\.[^.]{1,16}$"));
    QRegularExpressionMatch match = numberedTail.match(name);
    if (!match.hasMatch())
        match = extension.match(name);
    const QString tail = match.hasMatch() ? match.captured(0) : QString();
    QString head = name.left(name.size() - tail.size());
    const int room = maxBytes - static_cast<int>(tail.toUtf8().size());
    while (!head.isEmpty() && head.toUtf8().size() > room) {
        head.chop(1);
        if (!head.isEmpty() && head.back().isHighSurrogate())
            head.chop(1);
    }
    return folder + head + tail;
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString PdfWriterDriver::readValue(const QString& name) {
    RegistryValue value;
    if (registry_.readValue(HKEY_CURRENT_USER, kKey, name, &value) != ERROR_SUCCESS)
        return {};
    return value.toText().value_or(QString());
}

void PdfWriterDriver::print(const PrintJob& job) {
    QString path = readValue(QStringLiteral("OutputFile"));
    if (readValue(QStringLiteral("BypassSaveAs")) != QStringLiteral("1")) {
        path = ui_.saveFileName(QStringLiteral("Save PDF File As"), path,
                                QStringLiteral("PDF Files (*.pdf)|*.pdf|"), nullptr);
        if (path.isEmpty())
            return; // the user cancelled the job
    }
    if (path.isEmpty()) {
        report(path, QStringLiteral("No output file is set for this job."));
        return;
    }
    const QString target = fitFileName(path);
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        report(target, QStringLiteral("The folder does not exist."));
        return;
    }
    const QString reason = writeFileAtomically(target, job.pdf);
    if (!reason.isEmpty()) {
        report(target, reason);
        return;
    }
    lastWritten_ = target;
}

void PdfWriterDriver::report(const QString& path, const QString& reason) {
    ui_.messageBox({QStringLiteral("The PDF file could not be written:\r\n") + path +
                        QStringLiteral("\r\n\r\n") + reason,
                    kPdfWriterName, MessageIcon::Critical, MessageButtons::Ok});
}

} // namespace pendrel::platform
