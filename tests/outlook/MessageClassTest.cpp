#include "outlook/store/MessageClass.h"

#include "outlook/ItemClass.h"

#include <gtest/gtest.h>

using namespace pendrel::outlook;

TEST(ItemClassTest, MailIsTheNoteClassAndEveryOneBelowIt) {
    for (const char* messageClass : {"IPM.Note", "IPM.Note.SMIME", "IPM.Note.SMIME.MultipartSigned",
                                     "ipm.note", "IPM.NOTE.Receipt", "  IPM.Note  "})
        EXPECT_EQ(itemClassOf(QString::fromLatin1(messageClass)), ItemClass::Mail) << messageClass;
}

TEST(ItemClassTest, ClassesThatOnlyBeginLikeMailAreNotMail) {
    for (const char* messageClass : {"IPM.Notes", "IPM.NoteX", "IPM", "", "IPM.Post",
                                     "REPORT.IPM.Note.NDR", "IPM.Microsoft.ScheduleData.FreeBusy"})
        EXPECT_NE(itemClassOf(QString::fromLatin1(messageClass)), ItemClass::Mail) << messageClass;
}

TEST(ItemClassTest, OtherKindsHaveTheirObjectModelNumbers) {
    EXPECT_EQ(itemClassOf("IPM.Appointment"), 26);
    EXPECT_EQ(itemClassOf("IPM.Contact"), 40);
    EXPECT_EQ(itemClassOf("IPM.DistList"), 69);
    EXPECT_EQ(itemClassOf("IPM.Task"), 48);
    EXPECT_EQ(itemClassOf("IPM.StickyNote"), 44);
    EXPECT_EQ(itemClassOf("IPM.Activity"), 42);
    EXPECT_EQ(itemClassOf("IPM.Post"), 45);
    EXPECT_EQ(itemClassOf("IPM.Post.RSS"), 45);
    EXPECT_EQ(itemClassOf("REPORT.IPM.Note.NDR"), 46);
    EXPECT_EQ(itemClassOf("REPORT.IPM.Note.IPNRN"), 46);
    EXPECT_EQ(itemClassOf("IPM.Document.Word.Document.8"), 41);
}

TEST(ItemClassTest, MeetingAndTaskMessagesAreToldApart) {
    EXPECT_EQ(itemClassOf("IPM.Schedule.Meeting.Request"), 53);
    EXPECT_EQ(itemClassOf("IPM.Schedule.Meeting.Canceled"), 54);
    EXPECT_EQ(itemClassOf("IPM.Schedule.Meeting.Resp.Neg"), 55);
    EXPECT_EQ(itemClassOf("IPM.Schedule.Meeting.Resp.Pos"), 56);
    EXPECT_EQ(itemClassOf("IPM.Schedule.Meeting.Resp.Tent"), 57);
    EXPECT_EQ(itemClassOf("IPM.Schedule.Meeting.Notification.Forward"), 53);
    EXPECT_EQ(itemClassOf("IPM.TaskRequest"), 49);
    EXPECT_EQ(itemClassOf("IPM.TaskRequest.Accept"), 51);
    EXPECT_EQ(itemClassOf("IPM.TaskRequest.Decline"), 52);
    EXPECT_EQ(itemClassOf("IPM.TaskRequest.Update"), 50);
}
