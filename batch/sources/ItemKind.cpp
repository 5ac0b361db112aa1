#include "batch/sources/ItemKind.h"

#include "outlook/ItemClass.h"

namespace pendrel::batch {

QString itemKindName(int itemClass) {
    namespace C = outlook::ItemClass;
    switch (itemClass) {
    case C::Mail:
        return QStringLiteral("mail");
    case C::Contact:
        return QStringLiteral("contact");
    case C::Appointment:
        return QStringLiteral("appointment");
    case C::MeetingRequest:
        return QStringLiteral("meeting request");
    case C::MeetingCancellation:
        return QStringLiteral("meeting cancellation");
    case C::MeetingResponseNegative:
    case C::MeetingResponsePositive:
    case C::MeetingResponseTentative:
        return QStringLiteral("meeting response");
    case C::Task:
        return QStringLiteral("task");
    case C::TaskRequest:
    case C::TaskRequestUpdate:
    case C::TaskRequestAccept:
    case C::TaskRequestDecline:
        return QStringLiteral("task request");
    case C::Note:
        return QStringLiteral("note");
    case C::Journal:
        return QStringLiteral("journal entry");
    case C::DistributionList:
        return QStringLiteral("distribution list");
    case C::Document:
        return QStringLiteral("document");
    // The store reader counts a message class it does not know as a post, as
    // the windows show one.
    case C::Post:
        return QStringLiteral("post");
    case C::Report:
        return QStringLiteral("delivery report");
    case C::Remote:
        return QStringLiteral("remote header");
    case C::Sharing:
        return QStringLiteral("sharing invitation");
    default:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace pendrel::batch
