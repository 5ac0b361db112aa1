#include "batch/finish/AppendedAttachments.h"

#include "batch/render/QuietHelperProcesses.h"
#include "batch/render/RemotePictures.h"
#include "mail/TextDecoding.h"
#include "platform/Failure.h"
#include "platform/FontSet.h"
#include "printout/MailHtml.h"
#include "printout/PagePictures.h"
#include "printout/PrintedText.h"
#include "printout/PrintoutHtml.h"
#include "printout/UndrawableText.h"
#include "readers/eml/EmlMessage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QStringDecoder>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

namespace pendrel::batch {

namespace {

using mail::AttachmentContent;

// The page around what an attachment prints: the printout's fonts and size. A
// character no font of the set draws prints as a mark, as on a message's page,
// and `notes` names it under the attachment's title.
QString pageHtml(const QString& title, const QString& style, const QString& body,
                 QStringList& notes) {
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                       "<style>\nbody { margin: 0; font-family: %2; font-size: 10pt; color: "
                       "#000; background: #fff; }\n%3</style></head><body>\n")
            .arg(printout::escapeHtml(title.left(200)), printout::kFontStack, style) +
        body + QStringLiteral("\n</body></html>\n");
    const platform::FontCoverage& fonts = platform::FontCoverage::printed();
    printout::MarkedText marked =
        printout::markUndrawable(page, [&fonts](char32_t c) { return fonts.covers(c); });
    for (const QString& note : std::as_const(marked.notes))
        notes << title + QStringLiteral(": ") + note;
    return std::move(marked.html);
}

QString suffixOf(const AttachmentContent& attachment) {
    return QFileInfo(attachment.fileName).suffix().toLower();
}

QString typeOf(const AttachmentContent& attachment) {
    return attachment.mimeType.section(u';', 0, 0).trimmed().toLower();
}

// Why a PDF's pages cannot be appended; "" when they can.
QString pdfProblem(const QByteArray& bytes) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("attachment", bytes.constData(), static_cast<size_t>(bytes.size()));
        if (pdf.isEncrypted())
            return QStringLiteral("is encrypted");
        if (pdf.getAllPages().empty())
            return QStringLiteral("has no pages");
        return {};
    } catch (const QPDFExc& e) {
        // One that asks for a password is encrypted, not damaged.
        return e.getErrorCode() == qpdf_e_password ? QStringLiteral("is encrypted")
                                                   : QStringLiteral("cannot be read as a PDF");
    } catch (const std::exception&) {
        return QStringLiteral("cannot be read as a PDF");
    }
}

// The picture formats a page shows, known from their first bytes.
bool isPicture(const QByteArray& data) {
    static const QStringList shown = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                      QStringLiteral("image/gif"),  QStringLiteral("image/tiff"),
                                      QStringLiteral("image/bmp"),  QStringLiteral("image/webp")};
    return shown.contains(printout::sniffImageType(data));
}

enum class TextForm { None, Plain, Html };

TextForm textForm(const AttachmentContent& attachment) {
    const QString type = typeOf(attachment);
    const QString suffix = suffixOf(attachment);
    if (type == u"text/html" || suffix == u"html" || suffix == u"htm")
        return TextForm::Html;
    if (type == u"text/plain" || type == u"text/csv" || suffix == u"txt" || suffix == u"csv" ||
        suffix == u"log" || suffix == u"text")
        return TextForm::Plain;
    return TextForm::None;
}

// Text in the character set it declares; a byte order mark, which says more
// than any declaration, first.
QString decodedText(const AttachmentContent& attachment) {
    if (const auto encoding = QStringConverter::encodingForData(attachment.data)) {
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(attachment.data);
    }
    return mail::decodeMailText(attachment.data, attachment.charset);
}

QImage decodedPicture(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

// What a file that no page shows is, in the words of its placeholder page.
QString kindNotShown(const AttachmentContent& attachment) {
    const QString suffix = suffixOf(attachment);
    const QString type = typeOf(attachment);
    const QByteArray& data = attachment.data;
    if (data.startsWith("PK\x03\x04") || suffix == u"zip" || type == u"application/zip")
        return QStringLiteral("a zip archive");
    if (data.startsWith("Rar!") || suffix == u"rar")
        return QStringLiteral("a rar archive");
    if (data.startsWith("7z\xbc\xaf") || suffix == u"7z")
        return QStringLiteral("a 7-Zip archive");
    if (data.startsWith("\x1f\x8b") || suffix == u"gz" || suffix == u"tgz" || suffix == u"tar")
        return QStringLiteral("a compressed archive");
    // A drawing that may hold scripts and addresses to fetch: a page never draws it.
    if (type == u"image/svg+xml" || suffix == u"svg" || suffix == u"svgz")
        return QStringLiteral("an SVG drawing, which is not drawn");
    if (type.startsWith(u"image/") || printout::sniffImageType(data).startsWith(u"image/"))
        return QStringLiteral("a picture of a kind a page does not show");
    if (type.startsWith(u"audio/") || type.startsWith(u"video/"))
        return QStringLiteral("a sound or video file");
    if (data.startsWith("MZ") || suffix == u"exe" || suffix == u"dll")
        return QStringLiteral("a program");
    return type.isEmpty() ? QStringLiteral("a file of a kind no page shows")
                          : QStringLiteral("a file of a kind no page shows (%1)").arg(type);
}

// "2.1 MB", the same on every machine.
QString sizeText(qsizetype bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

AttachmentContent asMessageFile(AttachmentContent attachment) {
    const QString title = attachmentTitle(attachment);
    attachment.fileName = title.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive)
                              ? title
                              : title + QStringLiteral(".eml");
    attachment.embeddedItem = false;
    attachment.mimeType = QStringLiteral("message/rfc822");
    return attachment;
}

platform::PageDocument notShownPage(const AttachmentContent& attachment, qsizetype number,
                                    const QString& title, const QString& why, QStringList& notes) {
    QString line = QStringLiteral("Attachment %1: %2").arg(number).arg(title);
    if (!attachment.data.isNull())
        line += QStringLiteral(", ") + sizeText(attachment.data.size());
    line += QStringLiteral(", not shown: ") + why;
    platform::PageDocument page;
    page.html = pageHtml(title, QStringLiteral(".pendrel-not-shown { overflow-wrap: anywhere; }\n"),
                         QStringLiteral("<p class=\"pendrel-not-shown\"><bdi>%1</bdi></p>")
                             .arg(printout::escapeHtml(line)),
                         notes);
    return page;
}

namespace {

class Planner {
public:
    Planner(const AppendSettings& settings, AppendPlan& plan) : settings_(settings), plan_(plan) {}

    void add(const QList<AttachmentContent>& attachments, int level) {
        for (qsizetype i = 0; i < attachments.size(); ++i) {
            number_ = int(i + 1);
            if (level == 1)
                top_ = i;
            addOne(attachments[i], level);
            // What came of it, an attached message's own attachments included,
            // is about this one of the message's.
            if (level == 1)
                plan_.notesFrom.resize(plan_.notes.size(), i);
        }
    }

private:
    void embed(AttachmentContent attachment, const QString& why, int level) {
        if (attachment.data.isNull())
            return;
        const QString title = attachmentTitle(attachment);
        if (attachment.embeddedItem)
            attachment = asMessageFile(attachment);
        if (why.isEmpty()) {
            const QString kind = kindNotShown(attachment);
            plan_.notes << QStringLiteral("%1 not shown: %2; %3").arg(title, kind, keptAs(level));
            placeholder(attachment, title, kind + QStringLiteral("; ") + keptAs(level), level);
        } else {
            // A file of the message's own that goes beside as a native is not
            // embedded, and the note says so.
            plan_.notes << (level == 1 && settings_.keptAs != u"embedded"
                                ? QStringLiteral("%1 %2: %3").arg(title, why, settings_.keptAs)
                                : QStringLiteral("%1 %2: embedded, not appended").arg(title, why));
            placeholder(attachment, title, QStringLiteral("it %1; %2").arg(why, keptAs(level)),
                        level);
        }
        keep(attachment, level);
    }

    // A page in the attachment's place that says why it shows nothing, under
    // its name in the outline, so that a reader of the pages alone misses
    // nothing: "Attachment 3: archive.zip, 2.1 MB, not shown: a zip archive;
    // embedded".
    void placeholder(const AttachmentContent& attachment, const QString& title, const QString& why,
                     int level) {
        AppendedPart part;
        part.page = notShownPage(attachment, title, why);
        part.title = title;
        part.level = level;
        part.attachment = top_;
        // Already embedded: a page that cannot be made embeds nothing twice.
        plan_.parts << std::move(part);
    }

    platform::PageDocument notShownPage(const AttachmentContent& attachment, const QString& title,
                                        const QString& why) {
        return batch::notShownPage(attachment, number_, title, why, plan_.notes);
    }

    void append(AppendedPart part, const AttachmentContent& attachment, int level) {
        part.title = attachmentTitle(attachment);
        part.level = level;
        part.file = attachment;
        part.attachment = top_;
        plan_.parts << std::move(part);
    }

    // How a file no page shows is kept: the message's own as the settings say,
    // a file inside an attached message always in that message's PDF.
    QString keptAs(int level) const {
        return level == 1 ? settings_.keptAs : QStringLiteral("embedded");
    }

    // A file kept whole rather than shown, and whose it is.
    void keep(const AttachmentContent& attachment, int level) {
        plan_.embedded << attachment;
        plan_.embeddedFrom << top_;
        plan_.embeddedItself << (level == 1);
    }

    void addOne(const AttachmentContent& attachment, int level) {
        // A message saved as a file (.eml) is the message it holds.
        if (attachment.embeddedItem || typeOf(attachment) == u"message/rfc822" ||
            suffixOf(attachment) == u"eml")
            return addMessage(attachment, level);
        if (attachment.data.isNull()) {
            // An attachment kept without its content (a link, an object the
            // store did not keep) is named where it would be.
            const QString title = attachmentTitle(attachment);
            plan_.notes << QStringLiteral("%1 not shown: it holds no content").arg(title);
            return placeholder(attachment, title, QStringLiteral("it holds no content"), level);
        }
        const QByteArray& data = attachment.data;
        if (data.startsWith("%PDF-") || typeOf(attachment) == u"application/pdf" ||
            suffixOf(attachment) == u"pdf") {
            if (const QString problem = pdfProblem(data); !problem.isEmpty())
                return embed(attachment, problem, level);
            AppendedPart part;
            part.source = AppendedPart::Source::Pdf;
            part.pdf = data;
            return append(std::move(part), attachment, level);
        }
        // "BM" starts a bitmap, and many a text too.
        const QString picture = printout::sniffImageType(data);
        if (isPicture(data) && (picture != u"image/bmp" || textForm(attachment) == TextForm::None))
            return addPicture(attachment, level);
        if (isOfficeDocument(attachment)) {
            const QString refused = settings_.officeRefusal
                                        ? settings_.officeRefusal(officeSuffix(attachment))
                                        : QStringLiteral("LibreOffice (soffice) is not installed");
            if (!refused.isEmpty()) {
                plan_.notes << QStringLiteral("%1 not appended: %2; %3")
                                   .arg(attachmentTitle(attachment), refused, keptAs(level));
                placeholder(attachment, attachmentTitle(attachment),
                            refused + QStringLiteral("; ") + keptAs(level), level);
                keep(attachment, level);
                return;
            }
            AppendedPart part;
            part.source = AppendedPart::Source::Office;
            part.standIn =
                notShownPage(attachment, attachmentTitle(attachment),
                             QStringLiteral("it could not be converted; ") + keptAs(level));
            return append(std::move(part), attachment, level);
        }
        if (const TextForm form = textForm(attachment); form != TextForm::None)
            return addText(attachment, form, level);
        embed(attachment, {}, level);
    }

    void addPicture(const AttachmentContent& attachment, int level) {
        // libpng and libtiff write their complaints about a picture straight to
        // standard error: they are not the run's output, as the report names
        // the picture.
        const QuietHelperProcesses quiet(true);
        // The printout's limits first, read from the picture's header: a picture
        // bomb is refused before anything decodes it.
        AttachmentContent shown = attachment;
        shown.contentId = QStringLiteral("appended");
        const QList<AttachmentContent> one{shown};
        printout::PagePictures pictures(one);
        const printout::PictureReference reference =
            pictures.byContentId(QStringLiteral("cid:appended"));
        if (reference.kind != printout::PictureReference::Kind::Shown)
            return embed(attachment, QStringLiteral("is larger than a page shows"), level);
        const QImage image = decodedPicture(attachment.data);
        if (image.isNull())
            return embed(attachment, QStringLiteral("does not decode as a picture"), level);
        AppendedPart part;
        QString address = reference.address;
        if (printout::sniffImageType(attachment.data) == u"image/tiff") {
            // The engine shows no TIFF: it gets the same picture as PNG.
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            image.save(&png, "PNG");
            const QString name = platform::PageDocument::pictureName(png.data());
            part.page.pictures.insert(name, {"image/png", png.data()});
            address = platform::PageDocument::pictureAddress(name).toString();
        } else {
            part.page.pictures = pictures.shown();
        }
        // The picture as large as the page's printable area holds, whole.
        part.page.html =
            pageHtml(attachmentTitle(attachment),
                     QStringLiteral("html, body { height: 100%; }\n"
                                    "img { display: block; width: 100%; height: 98vh; "
                                    "object-fit: contain; object-position: top; }\n"),
                     QStringLiteral("<img src=\"%1\" alt=\"%2\">")
                         .arg(address, printout::escapeHtml(attachmentTitle(attachment))),
                     plan_.notes);
        append(std::move(part), attachment, level);
    }

    void addText(const AttachmentContent& attachment, TextForm form, int level) {
        const QString title = attachmentTitle(attachment);
        const printout::TextLimits limits;
        AppendedPart part;
        QString body;
        qsizetype leftOut = 0;
        qsizetype total = 0;
        if (form == TextForm::Html) {
            // Through the same cleaner as a message's HTML body, and with no
            // pictures: an attached page refers to none that the message carries.
            const QList<AttachmentContent> none;
            printout::PagePictures pictures(none);
            const printout::CleanedMailHtml cleaned = printout::cleanMail(
                mail::decodeHtml(attachment.data, attachment.charset), pictures, limits);
            if (cleaned.printedAsText())
                plan_.notes << QStringLiteral("%1 printed as text").arg(title);
            leftOut = cleaned.textLeftOut;
            total = cleaned.textLength;
            body = QStringLiteral("<div class=\"pendrel-body\">") + cleaned.html +
                   QStringLiteral("</div>");
        } else {
            QString text = decodedText(attachment);
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            const printout::PrintedText printed =
                printout::printedText(text, limits.textCharacters, printout::TextKind::Plain);
            leftOut = printed.leftOut;
            total = printed.total;
            body = QStringLiteral("<div class=\"pendrel-plain\">") + printed.html +
                   QStringLiteral("</div>");
        }
        if (leftOut > 0) {
            plan_.notes << QStringLiteral("%1 printed in part: the first %2 of its %3 characters")
                               .arg(title)
                               .arg(total - leftOut)
                               .arg(total);
            // Its whole text goes with the PDF.
            keep(attachment, level);
        }
        part.page.html = pageHtml(
            title,
            QStringLiteral(".pendrel-plain { white-space: pre-wrap; overflow-wrap: anywhere; }\n"
                           ".pendrel-body img { max-width: 100%; height: auto; }\n"
                           ".pendrel-body, .pendrel-body * { page: auto !important; }\n"
                           ".pendrel-left-out { font-style: italic; color: #444; }\n"),
            body, plan_.notes);
        append(std::move(part), attachment, level);
    }

    void addMessage(const AttachmentContent& attachment, int level) {
        const QString title = attachmentTitle(attachment);
        if (attachment.data.isEmpty()) {
            // An Outlook item the store could not read (or an item other than a
            // message) comes without its content: it stays named in the header block.
            plan_.notes
                << QStringLiteral("%1 not appended: the attached item is not read").arg(title);
            placeholder(attachment, title, QStringLiteral("the attached item is not read"), level);
            return;
        }
        if (level > settings_.maxMessageDepth)
            return embed(attachment,
                         QStringLiteral("is nested more than %1 messages deep")
                             .arg(settings_.maxMessageDepth),
                         level);
        mail::ItemContent content;
        try {
            content = readers::readEmlMessageData(attachment.data, title);
        } catch (const Failure&) {
            return embed(attachment, QStringLiteral("cannot be read as a message"), level);
        }
        AppendedPart part;
        part.page = printout::printoutHtml(content, printout::TimeDetail::Seconds, {}, {},
                                           settings_.timeZone);
        for (const QString& note : std::as_const(part.page.notes))
            plan_.notes << title + QStringLiteral(": ") + note;
        if (const QString remote = remotePicturesNote(content); !remote.isEmpty())
            plan_.notes << title + QStringLiteral(": ") + remote;
        for (const platform::PageFile& whole : std::as_const(part.page.partlyPrinted)) {
            AttachmentContent file;
            file.fileName = whole.name;
            file.mimeType = QString::fromLatin1(whole.mimeType);
            file.data = whole.data;
            keep(file, level + 1);
        }
        append(std::move(part), asMessageFile(attachment), level);
        plan_.parts.last().title = title;
        add(content.attachments, level + 1);
    }

    const AppendSettings& settings_;
    AppendPlan& plan_;
    int number_ = 0;    // the attachment's place in its message's list
    qsizetype top_ = 0; // the message's own attachment being planned
};

} // namespace

QString attachmentTitle(const AttachmentContent& attachment) {
    QString title = attachment.fileName.trimmed();
    if (title.isEmpty())
        title = attachment.embeddedSubject.trimmed();
    if (title.isEmpty())
        title =
            attachment.embeddedItem ? QStringLiteral("(no subject)") : QStringLiteral("attachment");
    return title;
}

namespace {

// The office documents converted, by extension and by the MIME types that
// name each.
struct OfficeType {
    const char* suffix;
    const char* mimeType;
};
constexpr OfficeType kOfficeTypes[] = {
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"doc", "application/msword"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"rtf", "application/rtf"},
    {"rtf", "text/rtf"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xls", "application/vnd.ms-excel"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
};

} // namespace

QString officeSuffix(const AttachmentContent& attachment) {
    const QString suffix = suffixOf(attachment);
    for (const OfficeType& type : kOfficeTypes)
        if (suffix == QLatin1String(type.suffix))
            return suffix;
    const QString mimeType = typeOf(attachment);
    for (const OfficeType& type : kOfficeTypes)
        if (mimeType == QLatin1String(type.mimeType))
            return QLatin1String(type.suffix);
    return {};
}

bool isOfficeDocument(const AttachmentContent& attachment) {
    return !officeSuffix(attachment).isEmpty();
}

QString plainTextOf(const AttachmentContent& attachment) {
    if (attachment.embeddedItem || attachment.data.isNull() ||
        textForm(attachment) != TextForm::Plain)
        return {};
    return decodedText(attachment);
}

AppendPlan planAppendedAttachments(const QList<AttachmentContent>& attachments,
                                   const AppendSettings& settings) {
    AppendPlan plan;
    Planner(settings, plan).add(attachments, 1);
    return plan;
}

} // namespace pendrel::batch
