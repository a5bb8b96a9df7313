// A forward iterator over the nodes of the program's doubly linked lists, from head to tail: it
// follows each node's `next` and yields the value that Access::Value(node) names. Access is a type
// with a template member, so a list of a type that is still incomplete can name its iterator.
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>

template <class T, class NodePtr, class Ref, class Access>
class NodeIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::remove_reference_t<Ref>*;
    using reference = Ref;

    NodeIterator() = default;
    explicit NodeIterator(NodePtr node) : node_(node) {}
    Ref operator*() const { return Access::Value(node_); }
    pointer operator->() const { return &Access::Value(node_); }
    NodeIterator& operator++()
    {
        node_ = node_->next;
        return *this;
    }
    NodeIterator operator++(int)
    {
        NodeIterator before = *this;
        node_ = node_->next;
        return before;
    }
    friend bool operator==(const NodeIterator&, const NodeIterator&) = default;

private:
    NodePtr node_ = nullptr;
};
