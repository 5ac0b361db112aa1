/*
 * Turns the properties of a contact, appointment, task, note or distribution list into a kind name
 * and labelled fields on the item content. Lines appends a field only when its text is not blank
 * after trimming, or when its time is present and nonzero, so missing properties leave no empty
 * lines. Coded numbers such as busy status or task state are turned into words through index
 * lists. Appointment attendees and distribution list members are read from the recipient table,
 * one property set per person.
 */
#include "outlook/store/pst/ItemFields.h"

#include "outlook/ItemClass.h"
#include "outlook/store/pff/Message.h"
#include "outlook/store/pst/StoredValues.h"

#include <QStringList>
#include <cmath>

namespace pendrel::outlook::pst {

namespace {

// Property tags; those from 0x8000 are named properties, which the store reader
// resolves through the file's own name-to-number map.
constexpr uint32_t kSentRepresentingName = 0x0042;
constexpr uint32_t kRecipientType = 0x0c15;
constexpr uint32_t kSenderName = 0x0c1a;
constexpr uint32_t kDisplayName = 0x3001;
constexpr uint32_t kEmailAddress = 0x3003;
constexpr uint32_t kRecipientResponse = 0x5fff;

// A property tag paired with the label its line gets.
struct TextProperty {
    uint32_t tag;
    const char* label;
};

// Contact lines are added in this order, each only when its text is present and not blank.
constexpr TextProperty kContactLines[] = {
    {0x3a17, "Job title:"},      {0x3a16, "Company:"},        {0x3a18, "Department:"},
    {0x3a19, "Office:"},         {0x8083, "E-mail:"},         {0x8093, "E-mail 2:"},
    {0x80a3, "E-mail 3:"},       {0x3a08, "Business phone:"}, {0x3a1b, "Business phone 2:"},
    {0x3a1a, "Primary phone:"},  {0x3a1c, "Mobile phone:"},   {0x3a09, "Home phone:"},
    {0x3a24, "Business fax:"},   {0x3a15, "Address:"},        {0x3a27, "City:"},
    {0x3a26, "Country/Region:"},
};

constexpr uint32_t kBusyStatus = 0x8205;
constexpr uint32_t kLocation = 0x8208;
constexpr uint32_t kStart = 0x820d;
constexpr uint32_t kEnd = 0x820e;
constexpr uint32_t kRecurrencePattern = 0x8232;
constexpr uint32_t kTimeZoneDescription = 0x8234;
constexpr uint32_t kTaskStatus = 0x8101;
constexpr uint32_t kTaskPercentComplete = 0x8102;
constexpr uint32_t kTaskStartDate = 0x8104;
constexpr uint32_t kTaskDueDate = 0x8105;
constexpr uint32_t kDistributionListName = 0x8053;

// The value is used as an index into names: with the show-as list, 2 gives "Busy" and 9 gives
// "unknown (9)". A missing value gives an empty string, which Lines::text then skips.
QString named(const QStringList& names, std::optional<uint32_t> value) {
    if (!value)
        return {};
    return *value < uint32_t(names.size()) ? names[int(*value)]
                                           : QStringLiteral("unknown (%1)").arg(*value);
}

// Appends label-and-value fields to the content for one item, skipping values that are missing or
// blank.
class Lines {
public:
    Lines(const pff::Item& item, mail::ItemContent& content) : item_(item), content_(content) {}

    void text(const QString& label, const QString& value) {
        // A value made only of whitespace adds no field; any other value is stored trimmed.
        if (!value.trimmed().isEmpty())
            content_.fields.append({label, value.trimmed(), {}, false});
    }
    void property(uint32_t tag, const char* label) {
        // A missing property becomes an empty string and so adds no field.
        text(QString::fromLatin1(label), item_.string(tag).value_or(QString()));
    }
    void time(uint32_t tag, const QString& label, bool dateOnly = false) {
        // A zero FILETIME is taken as unset and skipped. A nonzero one is converted by
        // fromFileTime.
        if (const auto value = item_.filetime(tag); value && *value != 0)
            content_.fields.append({label, {}, fromFileTime(*value), dateOnly});
    }

private:
    const pff::Item& item_;
    mail::ItemContent& content_;
};

// "Ann (required, accepted); Room 4 (resource)" from the recipient table.
QString attendees(const pff::Item& item) {
    // No recipient table gives an empty string, so the caller's line is skipped.
    const auto table = pff::Message(item).recipients();
    if (!table)
        return {};
    // Index 0 is empty in both lists, so a type or response of 0 adds no word.
    static const QStringList kinds = {
        {}, QStringLiteral("required"), QStringLiteral("optional"), QStringLiteral("resource")};
    static const QStringList responses = {{},
                                          QStringLiteral("organizer"),
                                          QStringLiteral("tentative"),
                                          QStringLiteral("accepted"),
                                          QStringLiteral("declined"),
                                          QStringLiteral("not responded")};
    QStringList people;
    for (int i = 0; i < table->recordSetCount(); ++i) {
        QString name = table->string(kDisplayName, i).value_or(QString());
        // Falls back to the e-mail address. A person with neither a name nor an address is left
        // out.
        if (name.isEmpty())
            name = table->string(kEmailAddress, i).value_or(QString());
        if (name.isEmpty())
            continue;
        QStringList about;
        about << named(kinds, table->integer(kRecipientType, i))
              << named(responses, table->integer(kRecipientResponse, i));
        // Drops the empty words: type 1 with response 0 gives "Ann (required)", and both empty
        // give plain "Ann".
        about.removeAll(QString());
        people << (about.isEmpty()
                       ? name
                       : QStringLiteral("%1 (%2)").arg(name, about.join(QStringLiteral(", "))));
    }
    return people.join(QStringLiteral("; "));
}

} // namespace

// Sets the kind and appends the fields for the five handled item classes. Any other class leaves
// the content as it was.
void addItemFields(const pff::Item& item, int itemClass, mail::ItemContent& content) {
    Lines lines(item, content);
    const QString subject = content.subject; // as the item shows it, without its prefix mark
    switch (itemClass) {
    case ItemClass::Contact: {
        content.kind = QStringLiteral("Contact");
        QString name = item.string(kDisplayName).value_or(QString());
        // Falls back to the subject when the item has no display name.
        lines.text(QStringLiteral("Full name:"), name.isEmpty() ? subject : name);
        for (const TextProperty& line : kContactLines)
            lines.property(line.tag, line.label);
        break;
    }
    case ItemClass::Appointment: {
        content.kind = QStringLiteral("Appointment");
        lines.text(QStringLiteral("Subject:"), subject);
        lines.property(kLocation, "Location:");
        lines.time(kStart, QStringLiteral("Start:"));
        lines.time(kEnd, QStringLiteral("End:"));
        lines.property(kTimeZoneDescription, "Time zone:");
        lines.property(kRecurrencePattern, "Recurrence:");
        static const QStringList showAs = {QStringLiteral("Free"), QStringLiteral("Tentative"),
                                           QStringLiteral("Busy"), QStringLiteral("Out of office"),
                                           QStringLiteral("Working elsewhere")};
        lines.text(QStringLiteral("Show as:"), named(showAs, item.integer(kBusyStatus)));
        // The organizer comes from the sent-representing name, then from the sender name.
        QString organizer = item.string(kSentRepresentingName).value_or(QString());
        if (organizer.isEmpty())
            organizer = item.string(kSenderName).value_or(QString());
        lines.text(QStringLiteral("Organizer:"), organizer);
        lines.text(QStringLiteral("Attendees:"), attendees(item));
        break;
    }
    case ItemClass::Task: {
        content.kind = QStringLiteral("Task");
        lines.text(QStringLiteral("Subject:"), subject);
        // The flag marks these fields as dates without a time of day.
        lines.time(kTaskStartDate, QStringLiteral("Start date:"), true);
        lines.time(kTaskDueDate, QStringLiteral("Due date:"), true);
        static const QStringList states = {
            QStringLiteral("Not started"), QStringLiteral("In progress"),
            QStringLiteral("Completed"), QStringLiteral("Waiting on someone else"),
            QStringLiteral("Deferred")};
        lines.text(QStringLiteral("Status:"), named(states, item.integer(kTaskStatus)));
        // The value is stored as a fraction: 0.5 gives "50%". A missing value adds no line.
        if (const auto done = item.floatingPoint(kTaskPercentComplete))
            lines.text(QStringLiteral("% Complete:"),
                       QStringLiteral("%1%").arg(std::lround(*done * 100)));
        break;
    }
    case ItemClass::Note:
        content.kind = QStringLiteral("Note");
        lines.text(QStringLiteral("Subject:"), subject);
        break;
    case ItemClass::DistributionList: {
        content.kind = QStringLiteral("Distribution list");
        const QString name = item.string(kDistributionListName).value_or(QString());
        lines.text(QStringLiteral("Name:"), name.isEmpty() ? subject : name);
        // Members come from the recipient table as attendees do, so a type or response is added
        // when present.
        lines.text(QStringLiteral("Members:"), attendees(item));
        break;
    }
    default:
        break;
    }
}

} // namespace pendrel::outlook::pst
