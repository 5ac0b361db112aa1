// The keyed list the registry listings return.
#include "core/KeyedCollection.h"

#include "platform/Failure.h"

#include <gtest/gtest.h>

using pendrel::Failure;
using pendrel::core::KeyedCollection;

namespace {

// Positions run from 1 to count, so with two items both 0 and 3 throw. Keys match in any case, and
// a duplicate key throws Failure number 457 without being added, leaving the count at 2.
TEST(KeyedCollectionTest, PositionsFromOneKeysWithoutCaseAndNoDuplicates) {
    KeyedCollection list;
    list.add("first", "Alpha");
    list.add(42, "beta");
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1).toString(), "first");
    EXPECT_EQ(list.item("BETA").toInt(), 42);
    EXPECT_EQ(list.key(2), "beta");
    EXPECT_THROW(list.item(0), Failure);
    EXPECT_THROW(list.item(3), Failure);
    EXPECT_THROW(list.item("gamma"), Failure);
    try {
        list.add("again", "ALPHA");
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), 457);
    }
    EXPECT_EQ(list.count(), 2);
}

} // namespace
