#include "core/CheckList.h"

#include "core/CheckAll.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using pendrel::Failure;
using pendrel::core::CheckList;

namespace {

class CheckListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.addColumn("Subject", 2000);
        list.addColumn("From", 1500);
        list.addColumn("Date", 1000);
        list.add(QStringList{"Hello", "ann@example.org", "2013-11-07"});
        list.add("Second");
    }
    template <class Action> static long failureNumber(Action&& action) {
        try {
            action();
        } catch (const Failure& failure) {
            return failure.number();
        }
        return 0;
    }
    CheckList list;
};

} // namespace

TEST_F(CheckListTest, RowsAreCountedFromOneAndOutOfRangeRaises35600) {
    EXPECT_EQ(list.add("Third"), 3);
    EXPECT_EQ(list.text(1), "Hello");
    EXPECT_EQ(list.subItem(1, 2), "2013-11-07");
    list.setSubItem(2, 2, "2014-01-01"); // a row with fewer cells grows
    EXPECT_EQ(list.subItem(2, 2), "2014-01-01");
    EXPECT_EQ(list.subItem(2, 1), "");
    for (const auto& outOfRange : std::vector<std::function<void()>>{
             [&] { list.text(0); }, [&] { list.checked(4); }, [&] { list.setChecked(0, true); },
             [&] { list.subItem(1, 3); }, [&] { list.setSubItem(5, 1, "x"); },
             [&] { list.setColumnWidth(4, 10); }})
        EXPECT_EQ(failureNumber(outOfRange), 35600);
}

TEST_F(CheckListTest, TicksAreSetSingleOrAllAndGoWithTheRows) {
    list.setChecked(2, true);
    EXPECT_FALSE(list.checked(1));
    EXPECT_TRUE(list.checked(2));
    list.setAllChecked(true);
    EXPECT_TRUE(list.checked(1));
    list.setAllChecked(false);
    EXPECT_FALSE(list.checked(2));
    list.setChecked(1, true);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.add("fresh"), 1);
    EXPECT_FALSE(list.checked(1));
}

// The select-all commands tick rows a busy view has not been told of yet, and
// tell the views of the change once, not once a row.
TEST_F(CheckListTest, CheckAllRowsReachesRowsNotYetShownAndTellsTheViewsOnce) {
    list.setNotificationInterval(60000);
    list.announcePendingRows();
    list.add("still pending");
    ASSERT_EQ(list.rowCount(), 2);
    int changes = 0;
    QObject::connect(&list, &CheckList::dataChanged, [&] { ++changes; });
    auto trap = pendrel::core::ErrorTrap::silent();

    pendrel::core::CheckAllRows(trap, list, true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(trap.failureCount(), 0);
    list.announcePendingRows();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list.data(list.index(row, 0), Qt::CheckStateRole).toInt(), Qt::Checked) << row;

    pendrel::core::CheckAllRows(trap, list, false);
    EXPECT_FALSE(list.checked(1) || list.checked(2) || list.checked(3));
    list.clear();
    pendrel::core::CheckAllRows(trap, list, true); // an empty list is left alone
    EXPECT_EQ(changes, 2);
}

TEST_F(CheckListTest, ModelShowsCellsTicksAndTitlesAndTakesTicksFromTheView) {
    EXPECT_EQ(list.data(list.index(0, 1), Qt::DisplayRole).toString(), "ann@example.org");
    EXPECT_EQ(list.data(list.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(list.data(list.index(0, 1), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(list.flags(list.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(list.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Date");
    EXPECT_FALSE(list.headerData(3, Qt::Horizontal, Qt::DisplayRole).isValid());

    int changes = 0;
    QObject::connect(&list, &CheckList::dataChanged, [&] { ++changes; });
    EXPECT_TRUE(
        list.setData(list.index(1, 0), QVariant::fromValue(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(list.checked(2));
    EXPECT_EQ(list.data(list.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(list.setData(list.index(1, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_FALSE(list.checked(2));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(list.setData(list.index(0, 0), "renamed", Qt::EditRole));
    EXPECT_FALSE(list.setData(list.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(list.text(1), "Hello");
    EXPECT_FALSE(list.checked(1));
}

namespace {

// A fast-growing list tells its views in batches; its own readers see every row.
TEST(CheckListBatchTest, AppendedRowsReachViewsInBatchesAndAllAtLast) {
    CheckList list;
    list.addColumn("Subject", 100);
    list.setNotificationInterval(60000);
    QSignalSpy inserted(&list, &CheckList::rowsInserted);
    list.add("first"); // the first row is announced at once
    for (int i = 0; i < 99; ++i)
        list.add(QString::number(i));
    EXPECT_EQ(list.count(), 100);
    EXPECT_EQ(list.text(100), "98");
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(inserted.count(), 1);
    // Changes to rows the views do not know yet are kept, not signalled.
    list.setChecked(50, true);
    EXPECT_TRUE(list.checked(50));
    EXPECT_FALSE(list.data(list.index(49, 0), Qt::CheckStateRole).isValid());

    list.announcePendingRows();
    EXPECT_EQ(list.rowCount(), 100);
    EXPECT_EQ(inserted.count(), 2); // one signal for the 99 rows
    EXPECT_EQ(list.data(list.index(49, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(CheckListBatchTest, PendingRowsAreAnnouncedWhenTheIntervalEnds) {
    CheckList list;
    list.addColumn("Subject", 100);
    list.setNotificationInterval(20);
    list.add("a");
    list.add("b");
    EXPECT_EQ(list.rowCount(), 1);
    QThread::msleep(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowCount(), 2);
    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    list.add("c");
    EXPECT_EQ(list.count(), 1);
}

} // namespace
