#pragma once
// Everything a printout of an item is made of, read in one go when it is needed.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace pendrel::mail {

struct ItemContent;

struct AttachmentContent {
    // The long file name, else the short one, else the attachment's display name.
    QString fileName;
    // The content id that an HTML body refers to as "cid:...", without "<>".
    QString contentId;
    // The declared MIME type; empty when none is declared.
    QString mimeType;
    QByteArray data;
    // An attached message (or other Outlook item) rather than a file:
    // embeddedSubject names it, and data holds the message's own MIME bytes when
    // it came as Internet mail (message/rfc822), else nothing.
    bool embeddedItem = false;
    QString embeddedSubject;
    // The character set a text attachment declares; empty when none.
    QByteArray charset;
    // An attached item read from a store or message file, whole; null when it
    // is not one or cannot be read.
    std::shared_ptr<const ItemContent> embeddedContent = {};
};

// One line of an item that is not a mail message (a contact's phone number, an
// appointment's start), in the order it is printed. A time is kept as a time, for
// the printout to write in its locale.
struct ItemField {
    QString label; // "Mobile phone:"
    QString text;
    QDateTime time;        // when valid, printed instead of text
    bool dateOnly = false; // the time's date alone (a task's due date)
};

// One row of an item's recipient table, as the rebuilt original names it.
struct Recipient {
    enum class Kind { To, Cc, Bcc };
    Kind kind = Kind::To;
    QString name;
    QString address; // the SMTP address where the item keeps one; may be empty
};

struct ItemContent {
    QString subject;
    QString senderName;
    QString senderEmailAddress;
    // The "To" and "Cc" lines as the item displays them ("Ann; Bob").
    QString to;
    QString cc;
    // The recipient table, row by row (To, Cc and Bcc); empty for an item
    // that keeps none (a message read from its Internet form keeps its header
    // fields instead).
    QList<Recipient> recipients;
    // The Message-ID without its angle brackets; empty when the item has none.
    QString messageId;
    // The In-Reply-To and References fields as stored (with their angle
    // brackets); empty when the item keeps none.
    QString inReplyTo;
    QString references;
    // Local times; null when the item records none.
    QDateTime sentOn;
    QDateTime receivedTime;
    // The offset from UTC, in seconds, that the sender's clock was set to when
    // the message was written (a Date header's "-0300"); nullopt when the item
    // does not say, as a stored item keeps only the instant.
    std::optional<int> sentOffset;
    // The Date header as written when no time can be read from it (sentOn is
    // then null): printed as it stands rather than left out.
    QString sentAsWritten;
    // The Internet header fields a stored item kept of the message it was
    // received as; empty when it kept none (a message written here, a file).
    QString internetHeaders;
    // The same text as Item::Body().
    QString plainBody;
    // The HTML body as stored, and the character set it was written in (from the
    // item's code page or the document's own declaration); both empty when the
    // item has no HTML body.
    QByteArray htmlBody;
    QByteArray htmlCharset;
    // The RTF body, decompressed; empty when there is none.
    QByteArray rtfBody;
    QList<AttachmentContent> attachments;
    // A part the reader kept as it stands because what is inside it cannot be
    // read, with the reason ("winmail.dat kept as it is: ..."), for the report
    // to say; empty when there is none.
    QStringList readerNotes;
    // For an item that is not a mail message: what it is ("Contact", "Appointment",
    // "Task", "Note", "Distribution list"), and its lines, which the printout's
    // header block shows instead of a message's; empty for mail.
    QString kind;
    QList<ItemField> fields;
};

} // namespace pendrel::mail
