#include "batch/report/ReportFields.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <fcntl.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <unistd.h>

namespace pendrel::batch {

namespace {

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The last text drawn in the stamps' font on the page: the stamps are drawn
// after everything else the page holds (an appended document's own text in a
// font of that name included), the Bates number after "Page N of M".
QString lastStamp(QPDFPageObjectHelper page) {
    Pl_Buffer buffer("contents");
    page.pipeContents(&buffer);
    auto bytes = buffer.getBufferSharedPointer();
    const QByteArray contents(reinterpret_cast<const char*>(bytes->getBuffer()),
                              static_cast<qsizetype>(bytes->getSize()));
    const qsizetype at = contents.lastIndexOf("/PendrelF1 ");
    if (at < 0)
        return {};
    static const QRegularExpression drawn(QStringLiteral("Td \\(((?:[^\\\\)]|\\\\.)*)\\) Tj"));
    const QRegularExpressionMatch match = drawn.match(QString::fromLatin1(contents.mid(at, 512)));
    if (!match.hasMatch())
        return {};
    QString text = match.captured(1);
    static const QRegularExpression escaped(QStringLiteral("\\\\(.)"));
    return text.replace(escaped, QStringLiteral("\\1"));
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

void addStampedBates(ReportFacts& facts, const QByteArray& pdf) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("written", pdf.constData(), static_cast<size_t>(pdf.size()));
        const std::vector<QPDFObjectHandle> pages = document.getAllPages();
        if (pages.empty())
            return;
        facts.batesFirst = lastStamp(QPDFPageObjectHelper(pages.front()));
        facts.batesLast = lastStamp(QPDFPageObjectHelper(pages.back()));
    } catch (const std::exception&) {
        facts.batesFirst.clear();
        facts.batesLast.clear();
    }
}

void addPdfFactsOfFile(ReportFacts& facts, const OpenFolder& folder, const QString& name,
                       bool bates) {
    if (!folder.isOpen())
        return;
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    QFile file;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QByteArray pdf = file.readAll();
        addPdfFacts(facts, pdf);
        if (bates)
            addStampedBates(facts, pdf);
    } else
        ::close(fd);
}

} // namespace pendrel::batch
