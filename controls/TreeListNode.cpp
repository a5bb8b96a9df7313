#include "controls/TreeListNode.h"

#include <algorithm>

TreeListNode::~TreeListNode()
{
    DeleteChildren();
}

bool TreeListNode::RemoveChild(TreeListNode* child)
{
    const auto at = std::find(children_.begin(), children_.end(), child);
    if (at == children_.end())
        return false;
    children_.erase(at);
    return true;
}

void TreeListNode::DeleteChildren()
{
    // Each delete runs that child's destructor, which deletes its own children in turn, so the
    // whole subtree goes; the list is cleared afterwards.
    for (TreeListNode* child : children_)
        delete child;
    children_.clear();
}
