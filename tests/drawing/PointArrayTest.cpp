/*
 * Checks the growth, copy and removal rules of PointArray and IntArray, and the BulgePoint
 * initialisers. Each test builds an array through small helpers and then reads back its capacity,
 * count and contents after each call. The expected capacities fix when storage grows and by how
 * much, so any change to the growth step shows up here first.
 */
#include "drawing/BulgePoint.h"
#include "drawing/IntArray.h"
#include "drawing/PointArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
PointArray PointsUpTo(int32_t count)
{
    PointArray points;
    for (int32_t i = 0; i < count; ++i)
        points.AddXY(i, -i);
    return points;
}

// Copies only the counted values out, so a whole array compares in one expectation; storage past
// Count() is not included.
std::vector<int32_t> Values(const IntArray& array)
{
    return std::vector<int32_t>(array.Data(), array.Data() + array.Count());
}
}

TEST(PointArray, GrowthRule)
{
    struct Case {
        int32_t count;
        int32_t reserve;
        int32_t growBy;
        int32_t capacity;
    };
    // The cases show storage growing once count plus reserve reaches the capacity: 14 + 1 = 15
    // keeps 16, while 15 + 1 = 16 grows to 32. From empty, the capacity becomes the step when the
    // need fits in it (1 with step 16 gives 16, 4 with step 4 gives 4), and the need plus the step
    // otherwise (20 + 16 = 36, 5 + 4 = 9).
    const Case cases[] = {
        {0, 1, 16, 16}, {0, 20, 16, 36}, {15, 1, 16, 32}, {14, 1, 16, 16}, {0, 5, 4, 9}, {0, 4, 4, 4},
    };
    for (const Case& c : cases) {
        PointArray points = PointsUpTo(c.count);
        ASSERT_TRUE(points.Reserve(c.reserve, c.growBy));
        EXPECT_EQ(points.Capacity(), c.capacity) << c.count << " " << c.reserve << " " << c.growBy;
    }
}

TEST(PointArray, AddGrowsWhenTheNextPointWouldFillTheStorage)
{
    PointArray points = PointsUpTo(15);
    ASSERT_EQ(points.Capacity(), 16);
    // The sixteenth point would fill all 16 slots, so storage grows to 32 first; the earlier
    // points keep their values across the move.
    points.AddXY(15, -15);
    EXPECT_EQ(points.Capacity(), 32);
    EXPECT_EQ(points.Count(), 16);
    EXPECT_EQ(points[15], Point2d(15, -15));
    EXPECT_EQ(points[3], Point2d(3, -3));
    EXPECT_EQ(points.Data()[16], Point2d(0, 0));  // zero-filled
}

TEST(PointArray, CopyKeepsALargerCapacityAndNeverShrinks)
{
    PointArray large = PointsUpTo(40);
    const int32_t capacity = large.Capacity();
    const PointArray small = PointsUpTo(3);
    // Copying into a larger array replaces only the contents; the storage grown for 40 points is
    // kept.
    ASSERT_TRUE(large.Copy(small));
    EXPECT_EQ(large.Capacity(), capacity);
    EXPECT_EQ(large.Count(), 3);
    EXPECT_EQ(large[2], Point2d(2, -2));

    PointArray fresh;
    ASSERT_TRUE(fresh.Copy(large));
    EXPECT_EQ(fresh.Capacity(), capacity);  // takes the source's capacity
    EXPECT_EQ(fresh.Count(), 3);
}

TEST(PointArray, AppendRemoveAtAndRemoveAll)
{
    PointArray points = PointsUpTo(2);
    PointArray empty;
    ASSERT_TRUE(empty.Append(PointArray()));
    EXPECT_EQ(empty.Data(), nullptr);  // appending nothing allocates nothing
    EXPECT_EQ(empty.Capacity(), 0);

    ASSERT_TRUE(points.Append(PointsUpTo(3)));
    // Appending the array to itself: the five points come out twice, ten in all, with (2, -2) last
    // in each half.
    ASSERT_TRUE(points.Append(points));
    ASSERT_EQ(points.Count(), 10);
    EXPECT_EQ(points[4], Point2d(2, -2));
    EXPECT_EQ(points[9], Point2d(2, -2));

    // Removing shifts every later point down by one.
    points.RemoveAt(0);
    EXPECT_EQ(points.Count(), 9);
    EXPECT_EQ(points[0], Point2d(1, -1));
    points.RemoveAt(9);  // outside: nothing
    EXPECT_EQ(points.Count(), 9);

    points.RemoveAll();
    EXPECT_EQ(points.Count(), 0);
    // RemoveAll releases the storage, not only the count.
    EXPECT_EQ(points.Capacity(), 0);
}

TEST(BulgePoint, Initialisers)
{
    const BulgePoint fromPoint(Point2d(1, 2));
    EXPECT_EQ(fromPoint.x, 1);
    EXPECT_EQ(fromPoint.y, 2);
    EXPECT_EQ(fromPoint.bulge, 0);
    BulgePoint bulged(Point2d(3, 4), 0.5);
    const BulgePoint copy(bulged);
    EXPECT_EQ(copy, bulged);
}

TEST(IntArray, GrowthSetSizeAndFind)
{
    IntArray array;
    // With no step given IntArray grows by 16; the second reservation is expected to add 36, the
    // 20 asked for plus 16, onto the 16 already held.
    ASSERT_TRUE(array.Reserve(1));
    EXPECT_EQ(array.Capacity(), 16);
    ASSERT_TRUE(array.Reserve(20));
    EXPECT_EQ(array.Capacity(), 16 + 36);
    for (int32_t v : {4, 8, 4})
        array.Add(v);
    // Find gives the first index of a repeated value, and -1 when the value is absent.
    EXPECT_EQ(array.Find(4), 0);
    EXPECT_EQ(array.Find(8), 1);
    EXPECT_EQ(array.Find(5), -1);

    // The three added values do not survive SetSize here: all five read back as zero.
    ASSERT_TRUE(array.SetSize(5));
    EXPECT_EQ(Values(array), (std::vector<int32_t>{0, 0, 0, 0, 0}));

    IntArray other;
    other.Add(1);
    ASSERT_TRUE(array.Append(other));
    EXPECT_EQ(array.Count(), 6);
    EXPECT_EQ(array[5], 1);
    array.RemoveAll();
    EXPECT_EQ(array.Capacity(), 0);
}

TEST(IntArray, SortsAnInclusiveRange)
{
    IntArray array;
    for (int32_t v : {5, -3, 9, 0, 9, -7, 2})
        array.Add(v);
    // Both bounds are inclusive: indices 1 to 5 hold -3, 9, 0, 9, -7 and become -7, -3, 0, 9, 9,
    // while the 5 at index 0 and the 2 at index 6 stay put.
    array.SortAscending(1, 5);
    EXPECT_EQ(Values(array), (std::vector<int32_t>{5, -7, -3, 0, 9, 9, 2}));
    array.SortDescending(0, array.Count() - 1);
    EXPECT_EQ(Values(array), (std::vector<int32_t>{9, 9, 5, 2, 0, -3, -7}));
    array.SortAscending(2, 2);  // a single value: nothing
    EXPECT_EQ(array[2], 5);
}

TEST(IntArray, SortsLongSortedInputWithoutDeepRecursion)
{
    IntArray array;
    ASSERT_TRUE(array.SetSize(1000000));  // one allocation: adding one by one grows by 16 at a time
    for (int32_t i = 0; i < array.Count(); ++i)
        array[i] = i;
    // A million values already in ascending order are sorted descending, the input the test name
    // ties to deep recursion.
    array.SortDescending(0, array.Count() - 1);
    EXPECT_EQ(array[0], 999999);
    EXPECT_EQ(array[999999], 0);
}
