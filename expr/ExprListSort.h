// Sorting of the evaluator's tables: the nodes are relinked in order, so the records are neither
// copied nor moved and a long table sorts in n log n.
#pragma once

#include "drawing/LinkedList.h"

#include <algorithm>
#include <new>
#include <vector>

template <class T, class Less>
void SortLinkedList(LinkedList<T>& list, Less less)
{
    using Node = typename LinkedList<T>::Node;
    list.OpenRing();
    if (list.count < 2)
        return;
    std::vector<Node*> nodes;
    try {
        nodes.reserve(static_cast<size_t>(list.count));
    } catch (const std::bad_alloc&) {
        return; // stays unsorted rather than half sorted
    }
    for (Node* node = list.head; node; node = node->next)
        nodes.push_back(node);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&less](const Node* a, const Node* b) { return less(a->element, b->element); });
    Node* previous = nullptr;
    for (Node* node : nodes) {
        node->previous = previous;
        if (previous)
            previous->next = node;
        previous = node;
    }
    previous->next = nullptr;
    list.head = nodes.front();
    list.tail = nodes.back();
}
