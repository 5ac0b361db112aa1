#include "batch/finish/AttachmentDocuments.h"

#include <QCryptographicHash>

namespace pendrel::batch {

QList<AttachmentDocument> attachmentDocuments(const QList<mail::AttachmentContent>& attachments,
                                              const AppendPlan& plan) {
    QList<AttachmentDocument> documents;
    for (const mail::AttachmentContent& attachment : attachments) {
        AttachmentDocument document;
        document.file = attachment.embeddedItem && !attachment.data.isEmpty()
                            ? asMessageFile(attachment)
                            : attachment;
        document.title = attachmentTitle(attachment);
        documents << document;
    }
    for (qsizetype i = 0; i < plan.embedded.size(); ++i) {
        const qsizetype from = plan.embeddedFrom.value(i, -1);
        if (from < 0 || from >= documents.size())
            continue;
        if (plan.embeddedItself.value(i))
            documents[from].native = true;
        else
            documents[from].embedded << plan.embedded[i];
    }
    for (qsizetype i = 0; i < plan.notes.size(); ++i)
        if (const qsizetype from = plan.notesFrom.value(i, -1);
            from >= 0 && from < documents.size())
            documents[from].notes << plan.notes[i];
    return documents;
}

platform::PageDocument slipSheet(AttachmentDocument& document, qsizetype number,
                                 const QString& why) {
    document.native = !document.file.data.isNull();
    const QString kept = document.native ? QStringLiteral("; produced in native form") : QString();
    document.notes << QStringLiteral("%1: its pages could not be read%2%3")
                          .arg(document.title,
                               why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why), kept);
    return notShownPage(document.file, number, document.title,
                        QStringLiteral("its pages could not be read") + kept, document.notes);
}

QString attachmentDocumentPath(const QString& messagePdfPath, qsizetype number) {
    QString base = messagePdfPath;
    if (base.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral("_att%1.pdf").arg(number);
}

LoadDocument attachmentLoadDocument(const LoadDocument& message,
                                    const AttachmentDocument& document) {
    LoadDocument loaded;
    loaded.custodian = message.custodian;
    loaded.folder = message.folder;
    loaded.source = message.source;
    loaded.fileName = document.title;
    const QByteArray& data = document.file.data;
    if (!data.isNull()) {
        loaded.sha256 =
            QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
        loaded.md5 =
            QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
    }
    // Lines end as in the message's text: CR LF.
    loaded.text = document.title + QStringLiteral("\r\n");
    if (QString text = plainTextOf(document.file); !text.isEmpty()) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        loaded.text += QStringLiteral("\r\n") + text.replace(u'\n', QStringLiteral("\r\n"));
    }
    return loaded;
}

} // namespace pendrel::batch
