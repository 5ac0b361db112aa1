/*
 * Maps a message class string to an ItemClass number. The class is trimmed and then tested against
 * a fixed table of prefixes, most specific first, and the first match wins. A class below "REPORT"
 * becomes a report, and anything else, including an empty class, becomes a post.
 */
#include "outlook/store/MessageClass.h"

#include "outlook/ItemClass.h"

#include <array>
#include <utility>

namespace pendrel::outlook {

namespace {

// True when messageClass is prefix itself or one of its subclasses.
bool isOrBelow(const QString& messageClass, QLatin1StringView prefix) {
    // Case-insensitive, so "ipm.note" matches "IPM.Note".
    if (!messageClass.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    // The prefix must end the class or be followed by a dot: "IPM.Notes" is not below "IPM.Note",
    // because the character after the prefix is 's'.
    return messageClass.size() == prefix.size() || messageClass.at(prefix.size()) == u'.';
}

} // namespace

int itemClassOf(const QString& messageClass) {
    // Trimming keeps leading or trailing blanks from blocking a match.
    const QString trimmed = messageClass.trimmed();
    // The most specific classes first: a meeting response is below a meeting.
    static const std::array<std::pair<QLatin1StringView, int>, 20> kClasses{{
        {QLatin1StringView("IPM.Schedule.Meeting.Request"), ItemClass::MeetingRequest},
        {QLatin1StringView("IPM.Schedule.Meeting.Canceled"), ItemClass::MeetingCancellation},
        {QLatin1StringView("IPM.Schedule.Meeting.Resp.Neg"), ItemClass::MeetingResponseNegative},
        {QLatin1StringView("IPM.Schedule.Meeting.Resp.Pos"), ItemClass::MeetingResponsePositive},
        {QLatin1StringView("IPM.Schedule.Meeting.Resp.Tent"), ItemClass::MeetingResponseTentative},
        {QLatin1StringView("IPM.Schedule.Meeting"), ItemClass::MeetingRequest},
        {QLatin1StringView("IPM.TaskRequest.Accept"), ItemClass::TaskRequestAccept},
        {QLatin1StringView("IPM.TaskRequest.Decline"), ItemClass::TaskRequestDecline},
        {QLatin1StringView("IPM.TaskRequest.Update"), ItemClass::TaskRequestUpdate},
        {QLatin1StringView("IPM.TaskRequest"), ItemClass::TaskRequest},
        {QLatin1StringView("IPM.Note"), ItemClass::Mail},
        {QLatin1StringView("IPM.Appointment"), ItemClass::Appointment},
        {QLatin1StringView("IPM.Contact"), ItemClass::Contact},
        {QLatin1StringView("IPM.DistList"), ItemClass::DistributionList},
        {QLatin1StringView("IPM.Task"), ItemClass::Task},
        {QLatin1StringView("IPM.StickyNote"), ItemClass::Note},
        {QLatin1StringView("IPM.Activity"), ItemClass::Journal},
        {QLatin1StringView("IPM.Document"), ItemClass::Document},
        {QLatin1StringView("IPM.Sharing"), ItemClass::Sharing},
        {QLatin1StringView("IPM.Remote"), ItemClass::Remote},
    }};
    // Order matters: "IPM.Schedule.Meeting.Resp.Pos" meets its own row before the shorter
    // "IPM.Schedule.Meeting". "IPM.TaskRequest" is not taken as "IPM.Task", because 'R' follows
    // that prefix and not a dot.
    for (const auto& [prefix, number] : kClasses) {
        if (isOrBelow(trimmed, prefix))
            return number;
    }
    // Delivery and read reports: "REPORT.IPM.Note.NDR" and the like.
    if (isOrBelow(trimmed, QLatin1StringView("REPORT")))
        return ItemClass::Report;
    // Reached for an empty class and for any class not in the table.
    return ItemClass::Post;
}

} // namespace pendrel::outlook
