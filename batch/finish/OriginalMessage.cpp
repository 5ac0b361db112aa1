#include "batch/finish/OriginalMessage.h"

#include "platform/Failure.h"

#include <QFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>

namespace pendrel::batch {

OriginalMessage internetOriginal(QByteArray bytes) {
    return {std::move(bytes), QStringLiteral("original.eml"), QStringLiteral("message/rfc822"),
            false};
}

OriginalMessage outlookOriginal(QByteArray bytes) {
    return {std::move(bytes), QStringLiteral("original.msg"),
            QStringLiteral("application/vnd.ms-outlook"), false};
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("the original cannot be read: ") + file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("the original cannot be read: ") + file.errorString());
    return bytes;
}

void embedOriginal(QPDF& pdf, const OriginalMessage& original) {
    const std::string name = original.fileName.toStdString();
    auto stream = QPDFEFStreamObjectHelper::createEFStream(
        pdf, std::string(original.data.constData(), static_cast<size_t>(original.data.size())));
    // The message's own dates are inside it; the moment of the export is not.
    if (QPDFObjectHandle params = stream.getObjectHandle().getDict().getKey("/Params");
        params.isDictionary()) {
        params.removeKey("/CreationDate");
        params.removeKey("/ModDate");
    }
    stream.setSubtype(original.mimeType.toStdString());
    // One file entry, indirect, that both the names and the catalog's
    // associated files refer to.
    QPDFObjectHandle fileEntry = pdf.makeIndirectObject(
        QPDFFileSpecObjectHelper::createFileSpec(pdf, name, stream).getObjectHandle());
    fileEntry.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Source"));
    fileEntry.replaceKey("/Desc",
                         QPDFObjectHandle::newString(
                             original.rebuilt ? "the message, rebuilt from the store's properties"
                                              : "the message this document was printed from"));
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(name,
                                                            QPDFFileSpecObjectHelper(fileEntry));
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle associated = root.getKey("/AF");
    if (!associated.isArray()) {
        associated = QPDFObjectHandle::newArray();
        root.replaceKey("/AF", associated);
    }
    associated.appendItem(fileEntry);
}

} // namespace pendrel::batch
