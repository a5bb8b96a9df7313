// One line of a pull-down section of the menu file: a command item, the recent-file list, a pop-up
// with items of its own, or a separator. The menu file manager holds the invisible root; each
// pull-down section adds one child to it.
//
// The tree is numbered once at start-up (AssignIds): command items take consecutive command ids in
// file order, and each pop-up remembers the range of its subtree so that a lookup by id only walks
// the branch that can hold it. The shell builds the menu bar widgets from the numbered tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MenuNode {
public:
    enum Kind : int32_t { kCommand = 0, kRecentFiles = 1, kPopup = 2, kSeparator = 3 };
    // Where the framework puts the names of the recently opened files.
    static constexpr int32_t kRecentFileId = 57616;

    MenuNode() = default;
    MenuNode(const MenuNode&) = delete;
    MenuNode& operator=(const MenuNode&) = delete;

    // A new last child; this node becomes a pop-up.
    MenuNode& AddChild();
    // Fills the node from an item line: 1 when the label opened a submenu ("->"), -k when it closed
    // k levels ("<-" k times), 0 otherwise.
    int ParseItem(std::string_view line);
    void Clear();
    // Gives every command item of the subtree its id from nextId on, in file order.
    void AssignIds(int32_t& nextId);

    void CollectIds(std::string_view idName, std::vector<int32_t>& ids) const;
    // The macro of the first command item (depth first) with that ID name, without regard to case.
    bool FindMacroById(std::string_view idName, std::string& macro) const;
    // The macro of the command item with that id; false when no item has it.
    bool GetMacro(int32_t commandId, std::string& macro) const;

    Kind GetKind() const { return kind_; }
    int32_t CommandId() const { return commandId_; }
    const std::string& IdName() const { return idName_; }
    const std::string& Label() const { return label_; }
    const std::string& Macro() const { return macro_; }
    const std::string& PullDownName() const { return pullDownName_; }
    void SetPullDownName(std::string name) { pullDownName_ = std::move(name); }
    MenuNode* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<MenuNode>>& Children() const { return children_; }
    int32_t FirstId() const { return firstId_; }
    int32_t LastId() const { return lastId_; }

private:
    Kind kind_ = kCommand;
    int32_t commandId_ = 0;
    std::string idName_;
    std::string pullDownName_;
    std::string label_;
    std::string macro_;
    MenuNode* parent_ = nullptr;
    std::vector<std::unique_ptr<MenuNode>> children_;
    int32_t firstId_ = 0;
    int32_t lastId_ = 0;
};
