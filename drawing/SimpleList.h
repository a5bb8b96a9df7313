// The program's small doubly linked list: property rows, dimension primitives, glyph outlines.
//
// Each node carries its payload in place. A new payload is value-initialised (plain records read as
// zero), and RemoveAll destroys every payload with its node, so payloads that own memory need no list
// of their own.
#pragma once

#include "drawing/NodeIterator.h"

#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class SimpleList {
public:
    struct Node {
        Node* prev = nullptr;
        Node* next = nullptr;
        T payload{};
    };

    struct PayloadOfNode {
        template <class N>
        static auto& Value(N* node) { return node->payload; }
    };
    using iterator = NodeIterator<T, Node*, T&, PayloadOfNode>;
    using const_iterator = NodeIterator<T, const Node*, const T&, PayloadOfNode>;

    SimpleList() = default;
    SimpleList(const SimpleList&) = delete;
    SimpleList& operator=(const SimpleList&) = delete;
    SimpleList(SimpleList&& other) noexcept
        : first_(std::exchange(other.first_, nullptr)), last_(std::exchange(other.last_, nullptr)),
          count_(std::exchange(other.count_, 0))
    {
    }
    SimpleList& operator=(SimpleList&& other) noexcept
    {
        if (this != &other) {
            RemoveAll();
            first_ = std::exchange(other.first_, nullptr);
            last_ = std::exchange(other.last_, nullptr);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    ~SimpleList() { RemoveAll(); }

    // Links a new node after the last one and returns its payload; null when no node can be allocated.
    T* AddNew()
    {
        Node* node = new (std::nothrow) Node();
        if (!node)
            return nullptr;
        node->prev = last_;
        if (last_)
            last_->next = node;
        else
            first_ = node;
        last_ = node;
        ++count_;
        return &node->payload;
    }

    // Frees every node from the first along the next links.
    void RemoveAll()
    {
        Node* node = first_;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        first_ = nullptr;
        last_ = nullptr;
        count_ = 0;
    }

    int32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    Node* FirstNode() { return first_; }
    const Node* FirstNode() const { return first_; }
    Node* LastNode() { return last_; }
    const Node* LastNode() const { return last_; }

    // Iteration starts at the first node and runs along the next links.
    iterator begin() { return iterator(first_); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(first_); }
    const_iterator end() const { return const_iterator(); }

private:
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    int32_t count_ = 0;
};
