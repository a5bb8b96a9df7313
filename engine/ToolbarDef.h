// A toolbar block of the menu file and its buttons: the records the parse fills. The shell makes the
// toolbar widgets from them; ids are given after the menu items' (AssignIds), so help strings and
// the message filter treat menu items and buttons alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ToolbarButtonDef {
    enum Kind : int32_t { kButton = 0, kSeparator = 3, kLayerList = 4 };
    // The tool tip of the toolbars' layer list ("current layer").
    static constexpr const char* kLayerListTip = "当前图层";

    // ID "[_Button(tip, small icon, large icon)]" macro, "[--]" or ID "[_LayerList]"; false (the
    // line is dropped) when it is none of these.
    bool Parse(std::string_view line);

    Kind kind = kButton;
    int32_t commandId = 0;
    std::string idName;
    std::string tip;
    // The text beside the image, shown only in the tabbed toolbars.
    std::string label;
    // Resource names, or file names when they hold a ".".
    std::string smallIcon;
    std::string largeIcon;
    std::string macro;
};

class ToolbarDef {
public:
    enum DockSide : int32_t { kFloating = 0, kLeft = 1, kTop = 2, kRight = 3, kBottom = 4 };
    // Placement of a toolbar that is a tab of the toolbar bar.
    static constexpr int32_t kTabbed = -1;

    // ID "[_Toolbar(caption, dock, show, x, y, placement)]"; false at the first missing or wrong
    // piece, with the pieces read before kept.
    bool ParseHeader(std::string_view line);
    ToolbarButtonDef& AddButton();
    void RemoveLastButton();

    // The toolbar takes one id for itself and its buttons the following ones (separators none); a
    // toolbar without buttons takes nothing.
    void AssignIds(int32_t& nextId);
    bool HasIdInRange(int32_t commandId) const;
    const ToolbarButtonDef* FindButton(int32_t commandId) const;
    bool GetMacro(int32_t commandId, std::string& macro) const;
    bool GetToolTip(int32_t commandId, std::string& tip) const;
    void CollectIds(std::string_view idName, std::vector<int32_t>& ids) const;
    bool FindMacroById(std::string_view idName, std::string& macro) const;

    std::string name;
    std::string idName;
    std::string caption;
    DockSide dockSide = kTop;
    bool show = true;
    bool shown = true;
    int32_t x = 0;
    int32_t y = 0;
    int32_t placement = 1;
    int32_t toolbarId = 0;
    int32_t firstButtonId = 0;
    int32_t lastButtonId = -1;
    std::vector<ToolbarButtonDef> buttons;
};
