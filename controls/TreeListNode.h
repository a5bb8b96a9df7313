// One node of the tree list: its children in display order, its parent, its row data, whether its
// children have rows, its cached list row and its depth.
//
// A plain record without a window: the tree list (CTreeListCtrl) creates, links and deletes nodes.
// Deleting a node deletes its row data and its whole subtree.
#pragma once

#include "controls/TreeListRowData.h"

#include <cstdint>
#include <memory>
#include <vector>

class TreeListNode {
public:
    TreeListNode() = default;
    explicit TreeListNode(std::unique_ptr<TreeListRowData> rowData) : rowData_(std::move(rowData)) {}
    virtual ~TreeListNode();
    TreeListNode(const TreeListNode&) = delete;
    TreeListNode& operator=(const TreeListNode&) = delete;

    // True when the child count hint is set or the child list is not empty.
    bool HasChildren() const { return childCountHint_ != -1 || !children_.empty(); }

    std::vector<TreeListNode*>& Children() { return children_; }
    const std::vector<TreeListNode*>& Children() const { return children_; }
    TreeListNode* Parent() const { return parent_; }
    void SetParent(TreeListNode* parent) { parent_ = parent; }
    TreeListRowData* RowData() const { return rowData_.get(); }
    void SetRowData(std::unique_ptr<TreeListRowData> rowData) { rowData_ = std::move(rowData); }
    bool Collapsed() const { return collapsed_ != 0; }
    void SetCollapsed(bool collapsed) { collapsed_ = collapsed ? 1 : 0; }
    int32_t Row() const { return row_; }
    void SetRow(int32_t row) { row_ = row; }
    int32_t Level() const { return level_; }
    void SetLevel(int32_t level) { level_ = level; }
    int32_t ChildCountHint() const { return childCountHint_; }
    void SetChildCountHint(int32_t hint) { childCountHint_ = hint; }
    // Takes the child out of the list without deleting it; false when it is not a child.
    bool RemoveChild(TreeListNode* child);
    // Deletes every child with its subtree and row data.
    void DeleteChildren();

private:
    std::vector<TreeListNode*> children_;  // owned
    TreeListNode* parent_ = nullptr;
    std::unique_ptr<TreeListRowData> rowData_;
    int32_t collapsed_ = 0;
    int32_t row_ = -1;
    int32_t level_ = -1;
    int32_t childCountHint_ = -1;
};
