#pragma once
// The object class numbers that Item::Class() answers. The stand-in over data
// files derives them from an item's message class (outlook/store/MessageClass.h).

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

} // namespace pendrel::outlook
