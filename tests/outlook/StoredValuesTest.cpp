#include "outlook/store/pst/StoredValues.h"

#include <gtest/gtest.h>

using namespace pendrel::outlook::pst;

TEST(StoredValuesTest, FileTimesBecomeLocalTimesToTheWholeSecond) {
    // 2011-06-21 23:51:07.703125 UTC
    const uint64_t stored = 129531738677031250ULL;
    const QDateTime time = fromFileTime(stored);
    EXPECT_EQ(time.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(time.toUTC(), QDateTime(QDate(2011, 6, 21), QTime(23, 51, 7), Qt::UTC));
    // Half a second before 1970 is still in 1969.
    EXPECT_EQ(fromFileTime(116444736000000000ULL - 5000000ULL).toUTC(),
              QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_TRUE(fromFileTime(0).isNull());
    EXPECT_TRUE(fromFileTime(~0ULL).isValid());
}

TEST(StoredValuesTest, TheSubjectMarkerIsNotPartOfTheSubject) {
    EXPECT_EQ(storedSubject(QString(QChar(0x01)) + QChar(0x04) + "RE: Lunch"), "RE: Lunch");
    EXPECT_EQ(storedSubject("RE: Lunch"), "RE: Lunch");
    EXPECT_EQ(storedSubject(QString(QChar(0x01))), QString(QChar(0x01)));
    EXPECT_EQ(storedSubject(QString()), QString());
}
