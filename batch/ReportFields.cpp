#include "batch/ReportFields.h"

#include <QCryptographicHash>
#include <QFile>
#include <fcntl.h>
#include <qpdf/QPDF.hh>
#include <unistd.h>

namespace pendrel::batch {

namespace {

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

ReportFacts messageFacts(const mail::ItemContent& content, const PdfMetadata& metadata) {
    ReportFacts facts;
    facts.message = true;
    facts.messageId = content.messageId;
    facts.date = xmpDate(metadata.date);
    facts.from = metadata.author;
    facts.to = content.to;
    for (const mail::AttachmentContent& attachment : content.attachments) {
        AttachmentFacts a;
        a.name = attachment.fileName.isEmpty() ? attachment.embeddedSubject : attachment.fileName;
        if (!attachment.embeddedItem) {
            a.size = attachment.data.size();
            a.sha256 = sha256(attachment.data);
        }
        facts.attachments << a;
    }
    return facts;
}

void addPdfFacts(ReportFacts& facts, const QByteArray& pdf) {
    facts.pdfSha256 = sha256(pdf);
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("written", pdf.constData(), static_cast<size_t>(pdf.size()));
        facts.pages = static_cast<int>(document.getAllPages().size());
    } catch (const std::exception&) {
        facts.pages = 0;
    }
}

void addPdfFactsOfFile(ReportFacts& facts, const OpenFolder& folder, const QString& name) {
    if (!folder.isOpen())
        return;
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    QFile file;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        addPdfFacts(facts, file.readAll());
    else
        ::close(fd);
}

} // namespace pendrel::batch
