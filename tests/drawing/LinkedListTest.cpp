// The program's doubly linked list: cursor, saved cursor, rings, copies and moves of nodes.
#include "drawing/LinkedList.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// An element that counts its live instances, so that every node is seen to be freed exactly once.
struct Counted {
    // Number of Counted objects constructed and not yet destroyed. Every constructor, the copy
    // included, raises it and the destructor lowers it, so the fixture can require zero after each
    // test.
    static int alive;
    int id = 0;
    std::string text;
    Counted() { ++alive; }
    explicit Counted(int value) : id(value), text(std::to_string(value)) { ++alive; }
    Counted(const Counted& other) : id(other.id), text(other.text) { ++alive; }
    // Assignment copies id and text but leaves the count alone, because no new object comes into
    // being.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
};
int Counted::alive = 0;

// An element whose construction runs out of memory on demand.
struct Fragile {
    // While this is set, the default and copy constructors throw bad_alloc. The int constructor
    // never throws, so a test can build a value first and then make only the list's own copy of it
    // fail.
    static bool failNext;
    int id = 0;
    Fragile()
    {
        if (failNext)
            throw std::bad_alloc();
    }
    explicit Fragile(int value) : id(value) {}
    Fragile(const Fragile& other) : id(other.id)
    {
        if (failNext)
            throw std::bad_alloc();
    }
};
bool Fragile::failNext = false;

// Collects each element's id by walking the list with its iterators, so the result also exercises
// begin and end.
template <class T>
std::vector<int> Ids(const LinkedList<T>& list)
{
    std::vector<int> ids;
    for (const T& element : list)
        ids.push_back(element.id);
    return ids;
}

std::vector<double> Values(const DoubleList& list)
{
    return {list.begin(), list.end()};
}

// Checks both directions of the links against the count.
template <class T>
void ExpectConsistent(const LinkedList<T>& list)
{
    // A ring has no null next, so the forward walk below would never end; the check therefore
    // requires any ring to be opened first.
    ASSERT_EQ(list.ringEntry, nullptr);
    int forward = 0;
    const typename LinkedList<T>::Node* last = nullptr;
    // Each node's previous must be the node visited just before it, so a broken back link shows at
    // the exact node where it breaks.
    for (auto* node = list.head; node; node = node->next) {
        EXPECT_EQ(node->previous, last);
        last = node;
        ++forward;
    }
    EXPECT_EQ(list.tail, last);
    EXPECT_EQ(forward, list.count);
    if (list.head) {
        EXPECT_EQ(list.head->previous, nullptr);
    }
}

// Turns a list into a ring by hand, joining tail to head and marking head as the entry, so tests
// can reach the list's ring handling. It dereferences head and tail, so the list must not be
// empty.
template <class T>
void CloseRing(LinkedList<T>& list)
{
    list.tail->next = list.head;
    list.head->previous = list.tail;
    list.ringEntry = list.head;
}

class LinkedListNodes : public ::testing::Test {
protected:
    // The count is static and shared by every test, so it is reset here; TearDown then proves that
    // each element made during the test was freed exactly once.
    void SetUp() override { Counted::alive = 0; }
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }

    static void Fill(LinkedList<Counted>& list, std::initializer_list<int> ids)
    {
        for (int id : ids)
            list.AddTail(Counted(id));
    }
};

} // namespace

TEST(LinkedList, AddTailOnEmptyListSetsHeadTailAndCursor)
{
    DoubleList list;
    // AddTail answers the new count: 1 here, then 2 and 3 below.
    EXPECT_EQ(list.AddTail(2.5), 1);
    ASSERT_NE(list.head, nullptr);
    EXPECT_EQ(list.head, list.tail);
    EXPECT_EQ(list.cursor, list.head);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.AddTail(3.5), 2);
    EXPECT_EQ(list.AddTail(4.5), 3);
    EXPECT_EQ(list.cursor, list.head) << "appending leaves the cursor where it was";
    EXPECT_EQ(Values(list), (std::vector<double>{2.5, 3.5, 4.5}));
    ExpectConsistent(list);
}

TEST(LinkedList, AddNewAppendsADefaultElement)
{
    LinkedList<std::string> list;
    list.AddTail("a");
    std::string* added = list.AddNew();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->empty());
    *added = "b";
    EXPECT_EQ(list.tail->element, "b");
    EXPECT_EQ(list.count, 2);
}

TEST(LinkedList, AddTailFindsTheLastNodeWhenTailIsUnknown)
{
    DoubleList list;
    list.AddTail(1);
    list.AddTail(2);
    // With tail cleared, the next append has to find the last node by following next from head,
    // and ExpectConsistent then checks that tail is set again.
    list.tail = nullptr;
    list.AddTail(3);
    EXPECT_EQ(Values(list), (std::vector<double>{1, 2, 3}));
    ExpectConsistent(list);
}

TEST(LinkedList, GetAtMovesTheCursorAndAnswersNonePastTheEnd)
{
    DoubleList list;
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    for (double v : {10.0, 20.0, 30.0})
        list.AddTail(v);
    ASSERT_NE(list.GetAt(2), nullptr);
    EXPECT_EQ(list.cursor->element, 30.0);
    EXPECT_EQ(list.GetAt(0)->element, 10.0);
    // Index 3 is one past the last of three elements, so the call answers null and also clears the
    // cursor.
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
}

TEST(LinkedList, FailedAllocationLeavesTheListUnchanged)
{
    LinkedList<Fragile> list;
    list.AddTail(Fragile(1));
    // Fragile(2) is built before the list touches it, so only the list's internal copy throws. The
    // list is expected to absorb the bad_alloc and report it by answering the old count 1 and,
    // from AddNew, null.
    Fragile::failNext = true;
    EXPECT_EQ(list.AddTail(Fragile(2)), 1);
    EXPECT_EQ(list.AddNew(), nullptr);
    Fragile::failNext = false;
    EXPECT_EQ(Ids(list), (std::vector<int>{1}));
    ExpectConsistent(list);
}

TEST_F(LinkedListNodes, AppendListMovesEveryNodeAndEmptiesTheOther)
{
    LinkedList<Counted> list;
    LinkedList<Counted> other;
    Fill(list, {1, 2});
    // Appending an empty list or a null pointer succeeds and changes nothing.
    EXPECT_TRUE(list.AppendList(&other));
    EXPECT_TRUE(list.AppendList(nullptr));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));

    Fill(other, {3, 4});
    // The saved cursor travels with its node. Because list had none of its own, after the move it
    // points at node 4 in list.
    other.savedCursor = other.tail;
    EXPECT_TRUE(list.AppendList(&other));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.savedCursor->element.id, 4) << "a list without saved cursor takes the other's";
    EXPECT_EQ(other.head, nullptr);
    EXPECT_EQ(other.tail, nullptr);
    EXPECT_EQ(other.cursor, nullptr);
    EXPECT_EQ(other.count, 0);
    ExpectConsistent(list);

    LinkedList<Counted> empty;
    Fill(other, {5});
    empty.AppendList(&other);
    EXPECT_EQ(empty.cursor, empty.head) << "an empty list takes the other's head and cursor";
    // Five elements remain: 1 to 4 in list and 5 in empty. The other list is empty and every
    // temporary from Fill is gone.
    EXPECT_EQ(Counted::alive, 5);
}

TEST_F(LinkedListNodes, AppendListOfItselfChangesNothing)
{
    LinkedList<Counted> list;
    Fill(list, {1, 2});
    list.AppendList(&list);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
    ExpectConsistent(list);
}

TEST_F(LinkedListNodes, RingIsOpenedBeforeRemoveAllAndEveryNodeFreedOnce)
{
    LinkedList<Counted> list;
    Fill(list, {1, 2, 3});
    // RemoveAll must open the ring first; otherwise its walk would pass through the nodes again
    // and free them twice.
    CloseRing(list);
    list.RemoveAll();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.savedCursor, nullptr);
    EXPECT_EQ(list.ringEntry, nullptr);
    EXPECT_EQ(list.count, 0);
}

TEST_F(LinkedListNodes, OpenRingRestoresTheListAtItsEntry)
{
    LinkedList<Counted> list;
    Fill(list, {1, 2, 3});
    list.OpenRing(); // not a ring: nothing happens
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    CloseRing(list);
    // Moving the entry to node 2 makes the opened list start there, giving 2, 3, 1.
    list.ringEntry = list.head->next; // a ring may be entered anywhere
    list.OpenRing();
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3, 1}));
    ExpectConsistent(list);
}

TEST_F(LinkedListNodes, AppendingToARingOpensItFirst)
{
    LinkedList<Counted> list;
    Fill(list, {1, 2});
    CloseRing(list);
    // AddTail on a ring opens it first, so 3 goes after 2 and the links end in null again.
    list.AddTail(Counted(3));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    ExpectConsistent(list);

    LinkedList<Counted> other;
    Fill(other, {4});
    CloseRing(other);
    CloseRing(list);
    // Both lists are rings here, and AppendList opens each one before linking, giving 1, 2, 3, 4.
    list.AppendList(&other);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));
    ExpectConsistent(list);
}

TEST_F(LinkedListNodes, RemoveCurrentUnlinksTheCursorNode)
{
    LinkedList<Counted> list;
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    Fill(list, {1, 2, 3, 4});

    // Tracing over 1, 2, 3, 4: the cursor is on 2. Removing it answers and selects node 3, and the
    // saved cursor, which pointed at node 2, becomes null.
    list.GetAt(1);
    list.savedCursor = list.cursor;
    auto* next = list.RemoveCurrent();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->element.id, 3);
    EXPECT_EQ(list.cursor, next);
    EXPECT_EQ(list.savedCursor, nullptr) << "a saved cursor on the removed node is dropped";
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 4}));
    ExpectConsistent(list);

    // Removing the head (node 1) makes node 3 both the new head and the answer.
    list.GetAt(0);
    EXPECT_EQ(list.RemoveCurrent()->element.id, 3);
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 4}));
    ExpectConsistent(list);

    // Removing the tail (node 4) leaves no next node to answer, so the result and the cursor are
    // null.
    list.GetAt(1);
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.tail->element.id, 3) << "removing the last node makes its previous node the tail";
    ExpectConsistent(list);

    list.GetAt(0);
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(LinkedListNodes, RemoveCurrentInsideARingKeepsTheRingWhole)
{
    LinkedList<Counted> list;
    Fill(list, {1, 2, 3});
    CloseRing(list);
    list.cursor = list.head;
    // Removing the ring's entry node must leave the ring enterable, so OpenRing below can still
    // rebuild the list from the remaining node 2.
    list.RemoveCurrent(); // the ring's entry
    list.cursor = list.tail;
    list.RemoveCurrent();
    list.OpenRing();
    EXPECT_EQ(Ids(list), (std::vector<int>{2}));
    ExpectConsistent(list);

    // A one-node ring links the node to itself. Removing it must clear head, entry and count.
    CloseRing(list); // a ring of one node
    list.cursor = list.head;
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.ringEntry, nullptr);
    EXPECT_EQ(list.count, 0);
}

TEST_F(LinkedListNodes, AppendCopiesKeepsTheOtherListsCursor)
{
    LinkedList<Counted> source;
    Fill(source, {1, 2, 3});
    // The cursor is on 2 and the saved cursor is on the tail; copying from source must leave both
    // where they are.
    source.GetAt(1);
    source.savedCursor = source.tail;
    LinkedList<Counted> copy;
    Fill(copy, {9});
    copy.AppendCopies(source);
    EXPECT_EQ(Ids(copy), (std::vector<int>{9, 1, 2, 3}));
    EXPECT_EQ(source.cursor->element.id, 2);
    EXPECT_EQ(source.savedCursor, source.tail);
    EXPECT_EQ(Ids(source), (std::vector<int>{1, 2, 3}));
    // Seven live elements: three in source and four in copy (9 plus copies of 1, 2 and 3).
    EXPECT_EQ(Counted::alive, 7);

    // AssignCopies replaces 9, 1, 2, 3 with fresh copies of source. Assigning or appending a list
    // to itself leaves it as it was.
    copy.AssignCopies(source);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2, 3}));
    copy.AssignCopies(copy); // with itself: unchanged
    copy.AppendCopies(copy);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2, 3}));
    ExpectConsistent(copy);
}

TEST_F(LinkedListNodes, AppendCopiesOfARingStopsAtItsTail)
{
    LinkedList<Counted> ring;
    Fill(ring, {1, 2});
    CloseRing(ring);
    LinkedList<Counted> copy;
    // The copy walks from head to tail and stops there instead of following the tail's link back
    // to the head, so exactly two elements are copied.
    copy.AppendCopies(ring);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2}));
}

TEST_F(LinkedListNodes, CopiesNeverShareNodes)
{
    LinkedList<Counted> original;
    Fill(original, {1, 2, 3});
    original.GetAt(2);
    LinkedList<Counted> assigned;
    assigned = original;
    LinkedList<Counted> constructed(original);
    // Changing the assigned list's head leaves the original and the constructed copy untouched,
    // which shows that each copy has its own nodes.
    assigned.head->element.id = 100;
    EXPECT_EQ(Ids(original), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Ids(constructed), (std::vector<int>{1, 2, 3}));
    EXPECT_NE(assigned.head, original.head);
    EXPECT_EQ(assigned.cursor->element.id, 3) << "the cursor points at the copy of the other's cursor";
    // Nine live elements: three each in original, assigned and constructed.
    EXPECT_EQ(Counted::alive, 9);

    // The move takes the nodes without copying them, so constructed is left empty and the live
    // count does not grow.
    LinkedList<Counted> moved(std::move(constructed));
    EXPECT_EQ(constructed.count, 0);
    EXPECT_EQ(Ids(moved), (std::vector<int>{1, 2, 3}));
    assigned = std::move(moved);
    EXPECT_EQ(Ids(assigned), (std::vector<int>{1, 2, 3}));
    // Move-assigning frees the three elements assigned held before. That leaves 6: the original's
    // three and the three moved in.
    EXPECT_EQ(Counted::alive, 6);
}

// A list of records that hold lists of their own, as the evaluator's expression nodes do.
TEST_F(LinkedListNodes, NestedListsCopyDeeply)
{
    // Each Tree holds its own list of Trees, so copying the forest must copy every nested list as
    // well.
    struct Tree {
        Counted label;
        LinkedList<Tree> children;
    };
    LinkedList<Tree> forest;
    Tree* root = forest.AddNew();
    root->label = Counted(1);
    root->children.AddNew()->label = Counted(2);
    LinkedList<Tree> copy;
    copy = forest;
    // Changing the copied child's label must leave the original child's label at 2.
    copy.head->element.children.head->element.label.id = 20;
    EXPECT_EQ(forest.head->element.children.head->element.label.id, 2);
}
