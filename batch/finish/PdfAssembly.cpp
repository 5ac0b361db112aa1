#include "batch/finish/PdfAssembly.h"

#include "batch/finish/ActiveContent.h"
#include "batch/output/PdfFiles.h"
#include "platform/Failure.h"

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <vector>

namespace pendrel::batch {

namespace {

struct Entry {
    QString title;
    int level = 0;
    QPDFObjectHandle page;
    std::vector<std::size_t> children;
    QPDFObjectHandle object;
};

// Every entry open: its count is all the entries below it.
int countBelow(const std::vector<Entry>& entries, std::size_t at) {
    int count = 0;
    for (const std::size_t child : entries[at].children)
        count += 1 + countBelow(entries, child);
    return count;
}

// The entries below `parent` linked to it and to each other.
void link(QPDF& pdf, std::vector<Entry>& entries, const std::vector<std::size_t>& children,
          QPDFObjectHandle parent) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        Entry& entry = entries[children[i]];
        entry.object = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        Entry& entry = entries[children[i]];
        QPDFObjectHandle object = entry.object;
        object.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(entry.title.toStdString()));
        object.replaceKey("/Parent", parent);
        object.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                       entry.page, QPDFObjectHandle::newName("/Fit")}));
        if (i > 0)
            object.replaceKey("/Prev", entries[children[i - 1]].object);
        if (i + 1 < children.size())
            object.replaceKey("/Next", entries[children[i + 1]].object);
        if (!entry.children.empty()) {
            link(pdf, entries, entry.children, object);
            object.replaceKey("/First", entries[entry.children.front()].object);
            object.replaceKey("/Last", entries[entry.children.back()].object);
            object.replaceKey("/Count",
                              QPDFObjectHandle::newInteger(countBelow(entries, children[i])));
        }
    }
}

// The file of the printout and the parts not in `leftOut`; raises what the PDF
// library raises.
QByteArray assembled(const QByteArray& printout, const QString& messageTitle,
                     const QList<AssembledPart>& parts, const QMap<qsizetype, QString>& leftOut,
                     QMap<qsizetype, QString>* failures, QList<qsizetype>* cleaned) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    const QString rootTitle =
        messageTitle.isEmpty() ? QStringLiteral("(no subject)") : messageTitle;
    // Without a printout the first part's pages open the file, under its title.
    const bool partsAlone = printout.isEmpty();
    if (partsAlone)
        pdf.emptyPDF();
    else
        pdf.processMemoryFile("printout", printout.constData(),
                              static_cast<size_t>(printout.size()));
    QPDFPageDocumentHelper pages(pdf);
    std::vector<Entry> entries;
    if (!partsAlone)
        entries.push_back({rootTitle, 0, pages.getAllPages().front().getObjectHandle(), {}, {}});
    // The copied pages refer to their files' objects until the write: every
    // source stays open until then.
    std::vector<std::unique_ptr<QPDF>> sources;
    // Where each level's latest entry is, for the next deeper one to go below.
    std::vector<std::size_t> open{0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (leftOut.contains(i))
            continue;
        const AssembledPart& part = parts[i];
        auto source = std::make_unique<QPDF>();
        // Every page is copied before any is added: a part that cannot be
        // read to its end adds none, and what was copied of it is never
        // referred to, so never written.
        std::vector<QPDFObjectHandle> copies;
        int removed = 0;
        try {
            source->setSuppressWarnings(true);
            source->processMemoryFile("attachment", part.pdf.constData(),
                                      static_cast<size_t>(part.pdf.size()));
            // Cleaned where it is, before anything is copied: a copy takes
            // along whatever its page refers to, and a copied object is
            // never copied again.
            if (part.fromOutside)
                removed = removeActiveContent(*source);
            QPDFPageDocumentHelper from(*source);
            // What a page inherits from its page tree goes with it.
            from.pushInheritedAttributesToPage();
            for (QPDFPageObjectHelper& page : from.getAllPages())
                copies.push_back(pdf.copyForeignObject(page.getObjectHandle()));
        } catch (const std::exception& e) {
            if (failures)
                failures->insert(i, QString::fromUtf8(e.what()));
            continue;
        }
        sources.push_back(std::move(source));
        if (removed > 0 && cleaned)
            cleaned->append(i);
        if (copies.empty())
            continue;
        for (const QPDFObjectHandle& copy : copies)
            pages.addPage(QPDFPageObjectHelper(copy), false);
        const QPDFObjectHandle first = copies.front();
        if (entries.empty()) {
            entries.push_back({rootTitle, 0, first, {}, {}});
            continue;
        }
        // An entry whose parent has no pages goes below the nearest one that has.
        while (open.size() > 1 && entries[open.back()].level >= part.level)
            open.pop_back();
        const std::size_t at = entries.size();
        entries.push_back({part.title, part.level, first, {}, {}});
        entries[open.back()].children.push_back(at);
        open.push_back(at);
    }

    if (entries.empty())
        throw Failure(QStringLiteral("none of its pages could be read"));
    QPDFObjectHandle outlines =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    link(pdf, entries, {0}, outlines);
    outlines.replaceKey("/First", entries[0].object);
    outlines.replaceKey("/Last", entries[0].object);
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(1 + countBelow(entries, 0)));
    pdf.getRoot().replaceKey("/Outlines", outlines);
    pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));

    return writtenPdf(pdf, true);
}

// Why the part's pages cannot be written in a file of their own; "" when they
// can.
QString unwritable(const AssembledPart& part) {
    try {
        assembled({}, part.title, {part}, {}, nullptr, nullptr);
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

QByteArray assemblePdf(const QByteArray& printout, const QString& messageTitle,
                       const QList<AssembledPart>& parts, QMap<qsizetype, QString>* failures,
                       QList<qsizetype>* cleaned) {
    QMap<qsizetype, QString> unreadable;
    QList<qsizetype> removed;
    // What was left out is named even when nothing could be made.
    const auto tell = [&] {
        if (failures)
            *failures = unreadable;
        if (cleaned)
            *cleaned = removed;
    };
    QByteArray pdf;
    try {
        try {
            pdf = assembled(printout, messageTitle, parts, {}, &unreadable, &removed);
        } catch (const std::exception&) {
            // Pages that copy well may still hold data that cannot be written
            // (a stream whose filters cannot decode it): the part they come
            // from is found by writing each on its own, and left out.
            QMap<qsizetype, QString> leftOut;
            for (qsizetype i = 0; i < parts.size(); ++i)
                if (parts[i].fromOutside && !unreadable.contains(i))
                    if (const QString why = unwritable(parts[i]); !why.isEmpty())
                        leftOut.insert(i, why);
            if (leftOut.isEmpty())
                throw;
            unreadable = leftOut;
            removed.clear();
            QMap<qsizetype, QString> alsoUnreadable;
            pdf = assembled(printout, messageTitle, parts, leftOut, &alsoUnreadable, &removed);
            unreadable.insert(alsoUnreadable);
        }
    } catch (const std::exception& e) {
        tell();
        throw Failure(QStringLiteral("the attachments' pages could not be added: %1")
                          .arg(QString::fromUtf8(e.what())));
    }
    tell();
    return pdf;
}

} // namespace pendrel::batch
