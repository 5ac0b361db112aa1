#pragma once
// The object class numbers that Item::Class() answers, and the message class
// (PR_MESSAGE_CLASS, such as "IPM.Note") each one stands for.
#include <QString>

namespace pendrel::outlook {

namespace ItemClass {
inline constexpr int Appointment = 26;
inline constexpr int Contact = 40;
inline constexpr int Document = 41;
inline constexpr int Journal = 42;
inline constexpr int Mail = 43;
inline constexpr int Note = 44;
inline constexpr int Post = 45;
inline constexpr int Report = 46;
inline constexpr int Remote = 47;
inline constexpr int Task = 48;
inline constexpr int TaskRequest = 49;
inline constexpr int TaskRequestUpdate = 50;
inline constexpr int TaskRequestAccept = 51;
inline constexpr int TaskRequestDecline = 52;
inline constexpr int MeetingRequest = 53;
inline constexpr int MeetingCancellation = 54;
inline constexpr int MeetingResponseNegative = 55;
inline constexpr int MeetingResponsePositive = 56;
inline constexpr int MeetingResponseTentative = 57;
inline constexpr int DistributionList = 69;
inline constexpr int Sharing = 104;
} // namespace ItemClass

// The object class of an item with this message class. Message classes are
// compared without regard to case, and a class stands for its subclasses too
// ("IPM.Note.SMIME" is mail). A message class that names no kind known here, or
// none at all, counts as a post: never as mail.
int itemClassOf(const QString& messageClass);

} // namespace pendrel::outlook
