// The menu file's macros as the message filter uses them: the macro of a menu or toolbar command id,
// the keyboard accelerators, the pressed toolbar button.
//
// This is what the message filter needs of the parsed menu file; the parser fills it when the menu
// file is loaded, and the menus, toolbars and help strings join it then.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MenuFileManager {
public:
    // Command ids of menus and toolbars run from here up to kLastCommandId.
    static constexpr int32_t kFirstCommandId = 34500;
    static constexpr int32_t kLastCommandId = 40000;

    MenuFileManager() = default;
    MenuFileManager(const MenuFileManager&) = delete;
    MenuFileManager& operator=(const MenuFileManager&) = delete;

    void SetMacro(int32_t id, const std::string& macro) { macros_[id] = macro; }
    // The macro of a command id; empty when the id has none.
    std::string GetMacro(int32_t id) const
    {
        const auto it = macros_.find(id);
        return it == macros_.end() ? std::string() : it->second;
    }

    void AddAccelerator(bool ctrl, bool shift, int32_t virtualKey, const std::string& macro)
    {
        accelerators_.push_back(Accelerator{ctrl, shift, virtualKey, macro});
    }
    // The first accelerator of the key with exactly these modifiers; false when none matches.
    bool FindAccelerator(bool ctrl, bool shift, int32_t virtualKey, std::string& macro) const
    {
        for (const Accelerator& accelerator : accelerators_) {
            if (accelerator.ctrl == ctrl && accelerator.shift == shift && accelerator.key == virtualKey) {
                macro = accelerator.macro;
                return true;
            }
        }
        return false;
    }

    // The toolbar button of the running macro is shown pressed until the command ends.
    void PressToolbarButton(int32_t id) { pressedButton_ = id; }
    void ReleaseToolbarButton() { pressedButton_ = 0; }
    int32_t PressedToolbarButton() const { return pressedButton_; }

    // The selected text of the toolbars' layer combo box; false while there is none.
    bool GetLayerComboText(std::string&) const { return false; }

private:
    struct Accelerator {
        bool ctrl;
        bool shift;
        int32_t key;
        std::string macro;
    };

    std::map<int32_t, std::string> macros_;
    std::vector<Accelerator> accelerators_;
    int32_t pressedButton_ = 0;
};
