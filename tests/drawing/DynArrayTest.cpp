/*
 * Exercises the container types of the drawing code: how DynArray grows, resizes, clears, copies
 * and appends; how ObjectHandle splits into words and orders; how HandleArray sorts a range; and
 * how SimpleList links nodes and destroys payloads. Most tests run a table of cases through one
 * call and compare counts, capacities and element values with expected numbers. ArrayWith builds
 * each starting array with the values 1 to count, so element i is checked against i + 1. The
 * SimpleList tests count destructor calls through a static counter that each test resets first.
 */
#include "drawing/DynArray.h"
#include "drawing/HandleArray.h"
#include "drawing/ObjectHandle.h"
#include "drawing/SimpleList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Element i holds i + 1, so an element left unset or moved reads differently from its position.
// The grow step is passed through so that the tables can vary it.
DynArray<int32_t> ArrayWith(int32_t count, int32_t growBy = 16)
{
    DynArray<int32_t> array(growBy);
    for (int32_t i = 0; i < count; ++i)
        array.Add(i + 1);
    return array;
}
}

TEST(DynArray, GrowthRule)
{
    struct Case {
        int32_t count;     // elements added first
        int32_t growBy;
        int32_t reserve;   // then Reserve(n)
        int32_t capacity;  // expected afterwards
    };
    // The cases show the rule: Reserve(n) grows only when count + n is not below the capacity, by
    // the step if n is at most the step, otherwise by n + step. For example, 16 elements with step
    // 16 sit in capacity 32. Reserve(15) gives 31, which is below 32, so nothing changes.
    // Reserve(16) gives 32, which is not below it, so the array grows by the step to 48.
    const Case cases[] = {
        {0, 16, 0, 16},    // count + 0 is not below capacity 0
        {0, 16, 1, 16},
        {0, 16, 16, 16},   // n equal to the step: grows by the step
        {0, 16, 20, 36},   // n above the step: grows by n + step
        {15, 16, 1, 32},   // would exactly fill: grows
        {14, 16, 1, 16},   // still a free slot afterwards: stays
        {16, 16, 15, 32},
        {16, 16, 16, 48},
        {3, 4, 1, 8},
        {0, 1024, 1, 1024},
    };
    for (const Case& c : cases) {
        DynArray<int32_t> array = ArrayWith(c.count, c.growBy);
        ASSERT_TRUE(array.Reserve(c.reserve));
        EXPECT_EQ(array.Capacity(), c.capacity)
            << "count " << c.count << ", grow " << c.growBy << ", reserve " << c.reserve;
        EXPECT_EQ(array.Count(), c.count);
        // Every case keeps at least one free slot past the last element.
        EXPECT_LT(array.Count(), array.Capacity());
    }
}

TEST(DynArray, LongArraysGrowByHalfTheirCapacity)
{
    // Filling element by element must not copy the array once per grow step.
    DynArray<int32_t> array(512);
    // Adding 512 per growth would take about 1950 growths to reach a million elements. Growing by
    // at least half the capacity once that half passes 512 needs about twenty, so 40 leaves a
    // margin.
    int32_t growths = 0;
    for (int32_t i = 0; i < 1000000; ++i) {
        const int32_t capacity = array.Capacity();
        ASSERT_TRUE(array.Add(i));
        if (array.Capacity() != capacity) {
            EXPECT_GE(array.Capacity(), capacity + std::max(512, capacity / 2)) << "at " << i;
            ++growths;
        }
    }
    EXPECT_LT(growths, 40);
    EXPECT_EQ(array[999999], 999999);
    EXPECT_EQ(array[12345], 12345);
}

TEST(DynArray, NewSlotsReadAsZeroAndElementsSurviveGrowth)
{
    DynArray<int64_t> array;
    for (int64_t i = 1; i <= 15; ++i)
        array.Add(i * 1000);
    // Fifteen elements fill 15 of the 16 slots and keep the free slot. The sixteenth would leave
    // none, so the array grows to 32.
    ASSERT_EQ(array.Capacity(), 16);
    array.Add(16000);
    ASSERT_EQ(array.Capacity(), 32);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(array[i], (i + 1) * 1000);
    // Slots past Count are read through Data because they lie outside the indexed range. After
    // growth they must still read as zero.
    for (int32_t i = array.Count(); i < array.Capacity(); ++i)
        EXPECT_EQ(array.Data()[i], 0) << "slot " << i;
    ASSERT_TRUE(array.SetSize(20));
    for (int32_t i = 16; i < 20; ++i)
        EXPECT_EQ(array[i], 0);
}

TEST(DynArray, SetSizeExactlyTakesNoGrowStep)
{
    struct Case {
        int32_t count;     // elements added first (grow step 16)
        int32_t size;      // then SetSizeExactly(size)
        int32_t capacity;  // expected afterwards
    };
    // SetSizeExactly allocates size + 1 when it must grow, not a grow step. From 15 elements in
    // capacity 16, size 16 would leave no free slot, so the capacity becomes 17. From 2 elements,
    // size 5 already fits in 16.
    const Case cases[] = {
        {0, 3, 4},     // room for the elements and the free slot only
        {0, 0, 0},     // nothing asked: nothing allocated
        {2, 5, 16},    // already room
        {15, 16, 17},  // would fill the storage: grows to the size and the free slot
        {5, 2, 16},    // shrinking keeps the storage
    };
    for (const Case& c : cases) {
        DynArray<int32_t> array = ArrayWith(c.count);
        ASSERT_TRUE(array.SetSizeExactly(c.size));
        EXPECT_EQ(array.Count(), c.size) << "count " << c.count << ", size " << c.size;
        EXPECT_EQ(array.Capacity(), c.capacity) << "count " << c.count << ", size " << c.size;
        for (int32_t i = 0; i < std::min(c.count, c.size); ++i)
            EXPECT_EQ(array[i], i + 1);
        // Slots from the original count upward must be zero: slots added by the resize and slots
        // never written.
        for (int32_t i = c.count; i < array.Capacity(); ++i)
            EXPECT_EQ(array.Data()[i], 0) << "slot " << i;
    }
    DynArray<int32_t> array;
    // A negative size is refused and leaves the array empty.
    EXPECT_FALSE(array.SetSizeExactly(-1));
    EXPECT_EQ(array.Count(), 0);
}

// Clear releases the storage even on an array that never allocated, but keeps the grow step. The
// next Add then allocates exactly one step, 8 slots.
TEST(DynArray, ClearFreesStorageAndKeepsTheStep)
{
    DynArray<int32_t> empty(8);
    empty.Clear();
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.Capacity(), 0);
    EXPECT_EQ(empty.Data(), nullptr);

    DynArray<int32_t> array = ArrayWith(10, 8);
    array.Clear();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.Data(), nullptr);
    EXPECT_EQ(array.GrowBy(), 8);
    array.Clear();  // twice is harmless
    array.Add(1);
    EXPECT_EQ(array.Capacity(), 8);
}

TEST(DynArray, RemoveAtMovesTheTailDown)
{
    DynArray<int32_t> array = ArrayWith(5);
    array.RemoveAt(1);
    EXPECT_EQ(std::vector<int32_t>(array.begin(), array.end()), (std::vector<int32_t>{1, 3, 4, 5}));
    array.RemoveAt(3);
    EXPECT_EQ(std::vector<int32_t>(array.begin(), array.end()), (std::vector<int32_t>{1, 3, 4}));
    // Indices outside 0 to Count - 1 are ignored, including one equal to Count.
    array.RemoveAt(3);   // outside: nothing happens
    array.RemoveAt(-1);
    EXPECT_EQ(array.Count(), 3);
}

TEST(DynArray, CopyAndAppend)
{
    const DynArray<int32_t> source = ArrayWith(20);
    DynArray<int32_t> target = ArrayWith(3);
    ASSERT_TRUE(target.Copy(source));
    EXPECT_EQ(target.Count(), 20);
    // The 3 elements already fill part of capacity 16. Since 3 + 20 is not below 16 and 20 exceeds
    // the step, the capacity becomes 16 + 20 + 16 = 52.
    EXPECT_EQ(target.Capacity(), 16 + 20 + 16);  // Reserve(20) counts from the 3 elements held before
    EXPECT_EQ(std::vector<int32_t>(target.begin(), target.end()),
              std::vector<int32_t>(source.begin(), source.end()));

    DynArray<int32_t> emptied = ArrayWith(5);
    // Copying an empty array releases the target's storage instead of keeping its 16 slots.
    ASSERT_TRUE(emptied.Copy(DynArray<int32_t>()));
    EXPECT_EQ(emptied.Count(), 0);
    EXPECT_EQ(emptied.Capacity(), 0);

    DynArray<int32_t> doubled = ArrayWith(3);
    // Appending an array to itself gives two copies of its original three elements.
    ASSERT_TRUE(doubled.Append(doubled));
    EXPECT_EQ(std::vector<int32_t>(doubled.begin(), doubled.end()), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));

    DynArray<int32_t> nothing;
    ASSERT_TRUE(nothing.Append(DynArray<int32_t>()));
    // Appending nothing to an empty array allocates nothing.
    EXPECT_EQ(nothing.Data(), nullptr);
}

TEST(ObjectHandle, WordsAndOrder)
{
    // FromWords takes the low word first and the high word second. The handle's value is the high
    // word shifted up 32 bits plus the low word.
    const ObjectHandle h = ObjectHandle::FromWords(0x89ABCDEF, 0x01234567);
    EXPECT_EQ(h.Value(), 0x0123456789ABCDEFull);
    EXPECT_EQ(h.Low(), 0x89ABCDEFu);
    EXPECT_EQ(h.High(), 0x01234567u);
    // High word first: a larger high word wins over any low word.
    EXPECT_LT(ObjectHandle::FromWords(0xFFFFFFFF, 0), ObjectHandle::FromWords(0, 1));
    // Both words compare as unsigned parts of the 64-bit value, so 0x80000000 is above 1 in either
    // word.
    EXPECT_LT(ObjectHandle::FromWords(1, 0), ObjectHandle::FromWords(0x80000000, 0));  // unsigned low word
    EXPECT_LT(ObjectHandle::FromWords(0, 0x7FFFFFFF), ObjectHandle::FromWords(0, 0x80000000));
    EXPECT_TRUE(ObjectHandle().IsNull());
    // ToHexString uses upper-case digits with no leading zeros, and zero prints as a single 0.
    EXPECT_EQ(ObjectHandle(0x2A).ToHexString(), "2A");
    EXPECT_EQ(ObjectHandle(0).ToHexString(), "0");
    EXPECT_EQ(h.ToHexString(), "123456789ABCDEF");
}

TEST(HandleArray, SortIsAscendingUnsigned64Bit)
{
    const ObjectHandle unsorted[] = {
        ObjectHandle::FromWords(5, 1),          ObjectHandle::FromWords(0xFFFFFFFF, 0),
        ObjectHandle::FromWords(0, 0x80000000), ObjectHandle::FromWords(7, 0),
        ObjectHandle::FromWords(0x80000000, 0), ObjectHandle::FromWords(5, 1),
        ObjectHandle::FromWords(1, 0xFFFFFFFF),
    };
    HandleArray array;
    for (const ObjectHandle& h : unsorted)
        array.Add(h);
    // Sort takes inclusive first and last indices, so the whole array is 0 to Count - 1.
    array.Sort(0, array.Count() - 1);
    // The expected order is the 64-bit value: first the three handles whose high word is 0, then
    // the duplicate 0x100000005 (kept twice), then the two handles with large high words.
    const std::vector<ObjectHandle> expected = {
        ObjectHandle::FromWords(7, 0),          ObjectHandle::FromWords(0x80000000, 0),
        ObjectHandle::FromWords(0xFFFFFFFF, 0), ObjectHandle::FromWords(5, 1),
        ObjectHandle::FromWords(5, 1),          ObjectHandle::FromWords(0, 0x80000000),
        ObjectHandle::FromWords(1, 0xFFFFFFFF),
    };
    EXPECT_EQ(std::vector<ObjectHandle>(array.begin(), array.end()), expected);
}

TEST(HandleArray, SortOnlyTouchesTheRange)
{
    HandleArray array;
    for (uint64_t v : {9, 8, 7, 6, 5, 4})
        array.Add(ObjectHandle(v));
    // Indices 1 to 3 hold 8, 7, 6 and become 6, 7, 8. The 9 before them and the 5, 4 after them
    // stay unsorted.
    array.Sort(1, 3);
    std::vector<uint64_t> values;
    for (const ObjectHandle& h : array)
        values.push_back(h.Value());
    EXPECT_EQ(values, (std::vector<uint64_t>{9, 6, 7, 8, 5, 4}));

    // A range whose first index is not below its last is left alone, including the empty array's
    // range 0 to -1.
    array.Sort(3, 3);  // first >= last: nothing
    array.Sort(4, 2);
    HandleArray empty;
    empty.Sort(0, -1);
    EXPECT_EQ(array[0].Value(), 9u);
}

TEST(HandleArray, SortsManyHandles)
{
    HandleArray array(1024);
    uint64_t state = 12345;
    for (int i = 0; i < 100000; ++i) {
        // A linear congruential step gives a repeatable sequence of 64-bit values, so a failure
        // reproduces on every run.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        array.Add(ObjectHandle(state));
    }
    array.Sort(0, array.Count() - 1);
    // Checking each adjacent pair for non-descending order proves the whole array is sorted.
    for (int32_t i = 1; i < array.Count(); ++i)
        ASSERT_LE(array[i - 1], array[i]);
}

namespace {
// The destructor counts each destruction in a static counter that tests reset before use. The
// string member gives the payload a non-trivial destructor that must actually run.
struct CountedPayload {
    static inline int destroyed = 0;
    std::string text;
    int value = 0;
    ~CountedPayload() { ++destroyed; }
};
}

TEST(SimpleList, AddNewLinksInOrderWithZeroedPayload)
{
    struct Record {
        double x;
        int32_t kind;
    };
    SimpleList<Record> list;
    for (int32_t i = 0; i < 3; ++i) {
        // AddNew appends a node at the end and returns its payload zero-filled, as the x and kind
        // checks show.
        Record* record = list.AddNew();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->x, 0.0);
        EXPECT_EQ(record->kind, 0);
        record->kind = i + 1;
    }
    EXPECT_EQ(list.Count(), 3);
    std::vector<int32_t> kinds;
    for (const Record& r : list)
        kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 3}));
    // Nodes are linked backwards through prev, and the first node's prev is null.
    EXPECT_EQ(list.LastNode()->payload.kind, 3);
    EXPECT_EQ(list.LastNode()->prev->payload.kind, 2);
    EXPECT_EQ(list.FirstNode()->prev, nullptr);

    // RemoveAll resets both ends to null, can be called again on an empty list, and leaves the
    // list usable.
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FirstNode(), nullptr);
    EXPECT_EQ(list.LastNode(), nullptr);
    list.RemoveAll();
    ASSERT_NE(list.AddNew(), nullptr);  // usable again after emptying
    EXPECT_EQ(list.Count(), 1);
}

TEST(SimpleList, RemoveAllAndDestructorDestroyPayloads)
{
    CountedPayload::destroyed = 0;
    {
        SimpleList<CountedPayload> list;
        list.AddNew()->text = std::string(100, 'a');  // owns heap memory
        list.AddNew()->value = 2;
        list.RemoveAll();
        // RemoveAll destroys each payload it removes. The node added afterwards is destroyed by
        // the list's destructor at the closing brace, bringing the count to 3.
        EXPECT_EQ(CountedPayload::destroyed, 2);
        list.AddNew();
    }
    EXPECT_EQ(CountedPayload::destroyed, 3);
}
