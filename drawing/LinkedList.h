// The program's doubly linked list with a walking cursor.
//
// Besides head and tail the list carries a cursor that its users move while they walk it, a saved
// cursor for walks that must leave the cursor where it was, and a ring entry: a user may close the
// list into a ring (tail->next = head, head->previous = tail, ringEntry = head). Every operation that
// works on the whole list, and every append, opens the ring first, so the list is never left half
// ring, half open.
//
// The fields are public on purpose: users walk the nodes, move the cursor and close rings by hand.
// Copying a list copies its elements; two lists never share nodes.
#pragma once

#include "drawing/NodeIterator.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class LinkedList {
public:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        T element;
    };

    Node* ringEntry = nullptr;
    Node* head = nullptr;
    Node* tail = nullptr;
    Node* cursor = nullptr;
    int32_t count = 0;
    Node* savedCursor = nullptr;

    LinkedList() = default;
    LinkedList(const LinkedList& other) { LinkedList::AppendCopies(other); }
    LinkedList(LinkedList&& other) noexcept { TakeNodes(other); }
    virtual ~LinkedList() { RemoveAll(); }

    // A deep copy: the cursor and saved cursor point to the copies of the other list's ones.
    LinkedList& operator=(const LinkedList& other)
    {
        if (&other != this)
            AssignCopies(other);
        return *this;
    }
    LinkedList& operator=(LinkedList&& other) noexcept
    {
        if (&other != this) {
            RemoveAll();
            TakeNodes(other);
        }
        return *this;
    }

    // Empties this list and appends a copy of every element of the other one.
    virtual void AssignCopies(const LinkedList& other)
    {
        if (&other == this)
            return;
        RemoveAll();
        AppendCopies(other);
    }

    // Appends a copy of every element of the other list in order; the other list is left untouched.
    virtual void AppendCopies(const LinkedList& other)
    {
        if (&other == this)
            return; // would never end: every copy lands behind the walk
        OpenRing();
        const Node* last = other.tail;
        for (const Node* node = other.head; node; node = (node == last) ? nullptr : node->next) {
            Node* copy = AppendNode(node->element);
            if (!copy)
                return;
            if (node == other.cursor)
                cursor = copy;
            if (node == other.savedCursor)
                savedCursor = copy;
        }
    }

    // Appends a copy of the element; returns the new count (unchanged when memory ran out).
    int32_t AddTail(const T& element)
    {
        AppendNode(element);
        return count;
    }

    // Appends a default-constructed element and returns it, or none when memory ran out.
    T* AddNew()
    {
        Node* node = AppendNode();
        return node ? &node->element : nullptr;
    }

    // The node at a zero-based position, which also becomes the cursor; none past the end.
    Node* GetAt(int32_t index)
    {
        cursor = (index < 0) ? nullptr : head;
        for (; cursor && index > 0; --index)
            cursor = cursor->next;
        return cursor;
    }

    // Moves every node of the other list to the end of this one; the other list ends empty.
    bool AppendList(LinkedList* other)
    {
        if (!other || other == this || !other->head)
            return true;
        OpenRing();
        other->OpenRing();
        if (!head)
            head = other->head;
        if (!cursor)
            cursor = other->cursor;
        if (!savedCursor)
            savedCursor = other->savedCursor;
        if (tail) {
            tail->next = other->head;
            other->head->previous = tail;
        }
        tail = other->tail;
        count += other->count;
        other->head = other->tail = other->cursor = other->savedCursor = nullptr;
        other->count = 0;
        return true;
    }

    void OpenRing()
    {
        if (!ringEntry)
            return;
        head = ringEntry;
        tail = ringEntry->previous;
        tail->next = nullptr;
        head->previous = nullptr;
        ringEntry = nullptr;
    }

    void RemoveAll()
    {
        OpenRing();
        Node* node = head;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        head = tail = cursor = savedCursor = nullptr;
        count = 0;
    }

    // Removes the cursor node and returns the node after it, which becomes the cursor.
    // Also safe inside a ring: head, tail and the ring entry never keep pointing at the freed node.
    Node* RemoveCurrent()
    {
        Node* removed = cursor;
        if (!removed)
            return nullptr;
        Node* previous = (removed->previous == removed) ? nullptr : removed->previous;
        Node* next = (removed->next == removed) ? nullptr : removed->next;
        if (previous)
            previous->next = next;
        if (next)
            next->previous = previous;
        if (head == removed || !previous)
            head = next;
        if (tail == removed || !next)
            tail = previous;
        if (ringEntry == removed)
            ringEntry = next;
        if (savedCursor == removed)
            savedCursor = nullptr;
        delete removed;
        --count;
        if (count == 0)
            head = tail = ringEntry = savedCursor = next = nullptr;
        cursor = next;
        return next;
    }

    // Walking the elements from head to tail (an open list).
    struct ElementOfNode {
        template <class N>
        static auto& Value(N* node) { return node->element; }
    };
    using iterator = NodeIterator<T, Node*, T&, ElementOfNode>;
    using const_iterator = NodeIterator<T, const Node*, const T&, ElementOfNode>;

    iterator begin() { return iterator(head); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(head); }
    const_iterator end() const { return const_iterator(); }

private:
    template <class... Args>
    Node* AppendNode(Args&&... args)
    {
        Node* node = nullptr;
        try {
            node = new Node{nullptr, nullptr, T(std::forward<Args>(args)...)};
        } catch (const std::bad_alloc&) {
            return nullptr; // the list stays as it was
        }
        OpenRing();
        if (!head) {
            head = tail = cursor = node;
        } else {
            if (!tail)
                for (tail = head; tail->next; tail = tail->next) {
                }
            tail->next = node;
            node->previous = tail;
            tail = node;
        }
        ++count;
        return node;
    }

    void TakeNodes(LinkedList& other)
    {
        other.OpenRing();
        head = std::exchange(other.head, nullptr);
        tail = std::exchange(other.tail, nullptr);
        cursor = std::exchange(other.cursor, nullptr);
        savedCursor = std::exchange(other.savedCursor, nullptr);
        count = std::exchange(other.count, 0);
    }
};

// The list of doubles (width series, tracing options, argument values of the evaluator).
using DoubleList = LinkedList<double>;
