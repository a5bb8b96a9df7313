// One key of the settings tree: its values and sub-keys.
//
// Names are matched without regard to ASCII case but keep the case they were created with. Both
// maps are indexed by the folded name, so iterating them lists names sorted without regard to case.
#pragma once

#include "platform/SettingsStore.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SettingsKey {
public:
    struct NamedValue {
        std::string name;
        SettingValue value;
    };

    explicit SettingsKey(std::string name = {}) : name_(std::move(name)) {}

    static std::string FoldCase(std::string_view text);
    // Splits "A\B\C" into its components; empty components (leading, trailing or doubled "\") are dropped.
    static std::vector<std::string> SplitPath(std::string_view path);

    const std::string& Name() const { return name_; }

    const SettingsKey* Find(const std::vector<std::string>& path) const;
    SettingsKey* Find(const std::vector<std::string>& path);
    // Finds or creates the key at path; 'created' tells whether any key was added.
    SettingsKey& Create(const std::vector<std::string>& path, bool& created);
    // Removes the key at path with everything below it; false when there is none (or path is empty).
    bool Remove(const std::vector<std::string>& path);

    const NamedValue* FindValue(std::string_view name) const;
    // Stores the value, keeping the case of a name that already exists; true when anything changed.
    bool SetValue(const std::string& name, const SettingValue& value);
    bool RemoveValue(std::string_view name);

    std::vector<std::string> SubKeyNames() const;
    std::vector<std::string> ValueNames() const;

    const std::map<std::string, std::unique_ptr<SettingsKey>>& SubKeys() const { return subKeys_; }
    const std::map<std::string, NamedValue>& Values() const { return values_; }

private:
    std::string name_;
    std::map<std::string, NamedValue> values_;
    std::map<std::string, std::unique_ptr<SettingsKey>> subKeys_;
};
