// The parsed menu file: the pull-down tree, the toolbars, the status-bar help strings and the
// keyboard accelerators, and the language package that it feeds to the program's language table.
//
// The file is text, line by line: blank lines and lines starting with "//" are skipped, every line is
// trimmed, and sections begin with "***" headers (MENUGROUP, POPn, TOOLBARS, HELPSTRINGS,
// ACCELERATORS, LANGUAGE_PACKAGE). It is parsed once when the main frame is created; then
// AssignCommandIds numbers the menu items from kFirstCommandId on and the toolbar buttons after them,
// so that a WM_COMMAND id leads back to its macro. The widgets made from these records belong to the
// shell; it learns of the pressed toolbar button through the button-check handler and reports the
// layer list's text through the layer-text source.
#pragma once

#include "engine/AcceleratorNode.h"
#include "engine/HelpStringNode.h"
#include "engine/MenuNode.h"
#include "engine/ToolbarDef.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

class MenuFileManager {
public:
    // Command ids of menus and toolbars run from here up to kLastCommandId.
    static constexpr int32_t kFirstCommandId = 34500;
    static constexpr int32_t kLastCommandId = 40000;

    MenuFileManager() = default;
    MenuFileManager(const MenuFileManager&) = delete;
    MenuFileManager& operator=(const MenuFileManager&) = delete;

    // Parses the menu file at the path (a file, or a Qt resource path ":/..."); false, with nothing
    // loaded, when it cannot be opened.
    bool Load(const std::string& path);
    // Parses a whole menu file from the start of the stream.
    void Parse(QIODevice& stream);
    // Numbers the menu items from firstId, then the toolbars and their buttons, and gathers every help
    // string's ids. Returns the next free id.
    int32_t AssignCommandIds(int32_t firstId = kFirstCommandId);

    // The next line that is neither empty nor a comment, trimmed; false at the end of the stream.
    static bool ReadLine(QIODevice& stream, std::string& text);

    // The macro of a menu item's or toolbar button's id; empty when the id has none.
    std::string GetMacro(int32_t id) const;
    bool GetMacro(int32_t id, std::string& macro) const;
    bool GetHelpString(int32_t id, std::string& text) const;
    bool GetToolTipText(int32_t id, std::string& text) const;
    // The first accelerator of the key with exactly these modifiers; false when none matches.
    bool FindAccelerator(bool ctrl, bool shift, int32_t virtualKey, std::string& macro) const;

    // The toolbar button of the running macro is shown pressed until the command ends.
    void PressToolbarButton(int32_t id);
    void ReleaseToolbarButton();
    int32_t PressedToolbarButton() const { return pressedButton_; }
    // Called with a button's id and whether it is shown pressed (the shell's toolbars).
    void SetButtonCheckHandler(std::function<void(int32_t id, bool checked)> handler)
    {
        buttonCheckHandler_ = std::move(handler);
    }

    // The selected text of the toolbars' layer combo box; false while there is none.
    bool GetLayerComboText(std::string& text) const { return layerTextSource_ && layerTextSource_(text); }
    void SetLayerTextSource(std::function<bool(std::string&)> source) { layerTextSource_ = std::move(source); }

    const std::string& GroupName() const { return groupName_; }
    const MenuNode& Root() const { return root_; }
    const std::vector<std::unique_ptr<ToolbarDef>>& Toolbars() const { return toolbars_; }
    // In file order; lookups take the one written last.
    const std::vector<HelpStringNode>& HelpStrings() const { return helpStrings_; }
    const std::vector<AcceleratorNode>& Accelerators() const { return accelerators_; }

private:
    void ParsePopup(QIODevice& stream, bool& endOfFile);
    void ParseToolbars(QIODevice& stream);
    // Reads the lines of a section up to the next "***" header, handing each to `lineHandler`.
    void ParseSection(QIODevice& stream, const std::function<void(const std::string&)>& lineHandler);
    void FillAcceleratorMacros();
    const ToolbarDef* ToolbarOf(int32_t id) const;

    std::string groupName_;
    MenuNode root_;
    std::vector<std::unique_ptr<ToolbarDef>> toolbars_;
    std::vector<HelpStringNode> helpStrings_;
    std::vector<AcceleratorNode> accelerators_;
    int32_t pressedButton_ = 0;
    std::function<void(int32_t, bool)> buttonCheckHandler_;
    std::function<bool(std::string&)> layerTextSource_;
};
