/*
 * Builds and queries the menu tree. ParseItem fills a node from one item line and reports how the
 * nesting changes, and AddChild grows the tree. AssignIds numbers the command items depth first,
 * and the lookups walk the tree by ID name or by command id. GetMacro and CollectIds depend on the
 * commandId_, firstId_ and lastId_ that AssignIds sets, so the tree must be numbered again after
 * Clear and refilling. A node without a parent is the root and is always walked like a pop-up.
 */
#include "engine/MenuNode.h"

#include "drawing/StringHelpers.h"
#include "engine/AsciiCase.h"
#include "engine/MenuFileText.h"

MenuNode& MenuNode::AddChild()
{
    children_.push_back(std::make_unique<MenuNode>());
    MenuNode& child = *children_.back();
    child.parent_ = this;
    // Any node that gets a child becomes a pop-up, even one parsed as a command, so the lookups
    // descend into it instead of matching it.
    kind_ = kPopup;
    return child;
}

int MenuNode::ParseItem(std::string_view line)
{
    kind_ = kCommand;
    int result = 0;
    size_t position = 0;
    idName_ = TrimMenuText(NextToken(line, position, "[]"));
    std::string_view label = TrimMenuText(NextToken(line, position, "[]"));
    // Whatever follows the second bracketed token is the macro; it is empty when the tokens used
    // up the line.
    const std::string_view tail = position < line.size() ? line.substr(position) : std::string_view();

    // Example: "<-<-Open" gives -2 and the label "Open", and "->File" gives 1 with a pop-up kind.
    // In "<-->X" the first "<-" gives -1, and the loop then stops, leaving "->X" as the label.
    while (label.size() >= 2) {
        if (label.substr(0, 2) == "->") {
            if (result < 0)
                break;  // after "<-" the arrow belongs to the text
            label.remove_prefix(2);
            result = 1;
            kind_ = kPopup;
            break;
        }
        if (label.substr(0, 2) != "<-")
            break;
        label.remove_prefix(2);
        --result;
    }

    label_.clear();
    // The label is tested only after the arrows are stripped, and a separator keeps an empty
    // label_.
    if (label == "--") {
        kind_ = kSeparator;
    } else {
        for (size_t i = 0; i < label.size(); ++i) {
            // Only the two characters backslash and 't' become a tab, so "Save\tCtrl+S" shows a
            // tab before "Ctrl+S". Any other backslash is copied.
            if (label[i] == '\\' && i + 1 < label.size() && label[i + 1] == 't') {
                label_ += '\t';
                ++i;
            } else {
                label_ += label[i];
            }
        }
    }
    // This overrides the command, pop-up or separator kind chosen above.
    if (EqualsIgnoringAsciiCase(idName_, "ID_MRU"))
        kind_ = kRecentFiles;
    macro_ = std::string(TrimMenuText(tail));
    return result;
}

void MenuNode::Clear()
{
    children_.clear();
    firstId_ = 0;
    lastId_ = 0;
}

void MenuNode::AssignIds(int32_t& nextId)
{
    // Example: with nextId 100, a pop-up holding three commands and a separator numbers them 100
    // to 102 and keeps the range 100..102. An empty pop-up gets lastId_ = firstId_ - 1, a range
    // that GetMacro never enters.
    if (!parent_ || kind_ == kPopup) {
        firstId_ = nextId;
        for (auto& child : children_)
            child->AssignIds(nextId);
        lastId_ = nextId - 1;
        // Only non-root pop-ups get the fixed default label; the root's label is left as it is.
        if (parent_ && label_.empty())
            label_ = "QorvCAD";
        return;
    }
    // Separators and the recent-file list get 0, which every lookup treats as no id.
    if (kind_ == kCommand)
        commandId_ = nextId++;
    else
        commandId_ = 0;
}

void MenuNode::CollectIds(std::string_view idName, std::vector<int32_t>& ids) const
{
    if (!parent_ || kind_ == kPopup) {
        for (const auto& child : children_)
            child->CollectIds(idName, ids);
    } else if (kind_ == kCommand && commandId_ != 0 && EqualsIgnoringAsciiCase(idName_, idName)) {
        ids.push_back(commandId_);
    }
}

bool MenuNode::FindMacroById(std::string_view idName, std::string& macro) const
{
    if (!parent_ || kind_ == kPopup) {
        for (const auto& child : children_) {
            if (child->FindMacroById(idName, macro))
                return true;
        }
        return false;
    }
    if (kind_ != kCommand || !EqualsIgnoringAsciiCase(idName_, idName))
        return false;
    macro = macro_;
    return true;
}

bool MenuNode::GetMacro(int32_t commandId, std::string& macro) const
{
    if (!parent_ || kind_ == kPopup) {
        // The range from AssignIds prunes each branch that cannot hold the id.
        if (commandId < firstId_ || commandId > lastId_)
            return false;
        for (const auto& child : children_) {
            if (child->GetMacro(commandId, macro))
                return true;
        }
        return false;
    }
    // Id 0 never matches, so an unnumbered item is never found by id.
    if (kind_ != kCommand || commandId_ == 0 || commandId_ != commandId)
        return false;
    macro = macro_;
    return true;
}
