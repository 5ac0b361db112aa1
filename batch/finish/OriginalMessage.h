#pragma once
// The message a PDF was printed from, kept inside the PDF with --embed-original
// so that anyone holding the PDF can get the message back: the bytes as they
// were read (a message file, an mbox message's range, a converted folder
// file's message, a .msg file whole), or for a store's item, which has no such
// bytes, a message rebuilt from its properties.
#include <QByteArray>
#include <QString>

class QPDF;

namespace pendrel::batch {

struct OriginalMessage {
    QByteArray data;
    QString fileName; // "original.eml", "original.msg"
    QString mimeType; // "message/rfc822", "application/vnd.ms-outlook"
    // Made from a store's properties rather than read as it was stored.
    bool rebuilt = false;
};

// An Internet message's bytes as read.
OriginalMessage internetOriginal(QByteArray bytes);
// A .msg file's bytes as read.
OriginalMessage outlookOriginal(QByteArray bytes);
// The whole file; raises a Failure when it cannot be read.
QByteArray readWholeFile(const QString& path);

// Embeds the original as the PDF's source: an embedded file listed in the
// catalog's associated files and in the embedded files' names, with no dates,
// so the same message gives the same bytes on every run. Raises what the PDF
// library raises.
void embedOriginal(QPDF& pdf, const OriginalMessage& original);

} // namespace pendrel::batch
