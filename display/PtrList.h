// The linked list of untyped pointers (raster items of a display-list builder, tracing lists).
#pragma once

#include "drawing/LinkedList.h"

class PtrList : public LinkedList<void*> {
public:
    // Appends the pointer that the argument points to.
    void AddTailCopy(void* const* pointer) { AddTail(*pointer); }

    // The node holding the pointer, or none; with makeCurrent it also becomes the cursor.
    Node* Find(const void* value, bool makeCurrent)
    {
        for (Node* node = head; node; node = node->next) {
            if (node->element == value) {
                if (makeCurrent)
                    cursor = node;
                return node;
            }
        }
        return nullptr;
    }

    // Empties the list and appends every pointer of the other one.
    void CopyFrom(const PtrList& other) { AssignCopies(other); }
};
