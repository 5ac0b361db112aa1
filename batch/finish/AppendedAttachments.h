#pragma once
// What each attachment of a message becomes with --attachments append: pages
// after the message's own (a PDF's pages, a picture, printed text, an attached
// message's printout, an office document once converted), or, for anything
// else and for whatever cannot be read, a file embedded in the PDF as "embed"
// puts it there. Nothing here fails the message: an attachment that cannot be
// appended is embedded and a note says why.
#include "mail/ItemContent.h"
#include "platform/PageDocument.h"
#include "printout/TimeZoneChoice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pendrel::batch {

// One run of pages to append, in the order they follow the message.
struct AppendedPart {
    enum class Source {
        Pdf,    // `pdf` as it is
        Page,   // `page`, rendered as the printout is
        Office, // `file`, converted to a PDF
    };
    Source source = Source::Page;
    // The outline entry at its first page, and how deep it sits: 1 for the
    // message's own attachments, 2 for those of a message attached to it, ...
    QString title;
    int level = 1;
    QByteArray pdf;
    platform::PageDocument page;
    // The attachment itself: what is embedded when its pages cannot be made.
    mail::AttachmentContent file;
    // For an office document, whose conversion may still fail: the page that
    // then stands in its place, rendered beside the conversion.
    platform::PageDocument standIn;
    // Which of the message's own attachments (0, 1, ...) the pages show: an
    // attached message's attachments go with it.
    qsizetype attachment = 0;
};

struct AppendPlan {
    QList<AppendedPart> parts;
    // Embedded in the PDF, as "embed" does.
    QList<mail::AttachmentContent> embedded;
    // For each of `embedded`: which of the message's own attachments it
    // belongs to, and whether it is that attachment itself (not a file inside
    // an attached message).
    QList<qsizetype> embeddedFrom;
    QList<bool> embeddedItself;
    // For the report: what is shown otherwise than asked, and for each note
    // which of the message's own attachments it is about.
    QStringList notes;
    QList<qsizetype> notesFrom;
};

struct AppendSettings {
    printout::TimeZoneChoice timeZone{printout::TimeZoneChoice::Kind::AsWritten, {}};
    // Why an office document of this kind ("docx") is not converted; "" when
    // it is. Unset: LibreOffice is not installed.
    std::function<QString(const QString& suffix)> officeRefusal;
    // Attached messages deeper than this are embedded as they are.
    int maxMessageDepth = 3;
    // How a file of the message's own that no page shows is kept, in the words
    // of its page and note (one inside an attached message is embedded).
    QString keptAs = QStringLiteral("embedded");
};

AppendPlan planAppendedAttachments(const QList<mail::AttachmentContent>& attachments,
                                   const AppendSettings& settings);

// Whether the file is a document an office suite opens, by its name or type.
bool isOfficeDocument(const mail::AttachmentContent& attachment);

// The extension the converter is to read an office document by ("docx").
QString officeSuffix(const mail::AttachmentContent& attachment);

// An attached message as the file it is embedded or saved as: its MIME bytes
// (data) under its name with ".eml", of type message/rfc822.
mail::AttachmentContent asMessageFile(mail::AttachmentContent attachment);

// A plain text attachment's text, decoded; "" for any other.
QString plainTextOf(const mail::AttachmentContent& attachment);

// The page in the place of an attachment that shows nothing, saying why
// ("Attachment 3: archive.zip, 2.1 MB, not shown: a zip archive; embedded"):
// `number` is its place in its message's list. A character no font draws is
// named in `notes`.
platform::PageDocument notShownPage(const mail::AttachmentContent& attachment, qsizetype number,
                                    const QString& title, const QString& why, QStringList& notes);

// The name an attachment is shown and embedded under.
QString attachmentTitle(const mail::AttachmentContent& attachment);

} // namespace pendrel::batch
