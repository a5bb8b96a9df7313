/*
 * Node of the settings tree; it owns its sub-keys through unique_ptr. Both maps are keyed by
 * FoldCase of the name, while the stored key or NamedValue keeps the spelling first given. Path
 * operations take component lists produced by SplitPath, and an empty list means this key itself.
 */
#include "platform/SettingsKey.h"

#include <utility>

// Folds ASCII letters only; bytes of 0x80 and above pass unchanged.
std::string SettingsKey::FoldCase(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// The <= lets the last component, which has no '\' after it, be read. "\A\\B\" gives {"A","B"},
// and "" gives an empty list, which means the root.
std::vector<std::string> SettingsKey::SplitPath(std::string_view path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

const SettingsKey* SettingsKey::Find(const std::vector<std::string>& path) const
{
    const SettingsKey* key = this;
    for (const std::string& part : path) {
        auto it = key->subKeys_.find(FoldCase(part));
        if (it == key->subKeys_.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

SettingsKey* SettingsKey::Find(const std::vector<std::string>& path)
{
    return const_cast<SettingsKey*>(std::as_const(*this).Find(path));
}

// operator[] inserts an empty slot, which is then filled. A key that already exists keeps its
// first spelling. An empty path returns this key with created false.
SettingsKey& SettingsKey::Create(const std::vector<std::string>& path, bool& created)
{
    created = false;
    SettingsKey* key = this;
    for (const std::string& part : path) {
        std::unique_ptr<SettingsKey>& slot = key->subKeys_[FoldCase(part)];
        if (!slot) {
            slot = std::make_unique<SettingsKey>(part);
            created = true;
        }
        key = slot.get();
    }
    return *key;
}

// The parent is found through every component but the last. Erasing the slot destroys the whole
// subtree it owns.
bool SettingsKey::Remove(const std::vector<std::string>& path)
{
    if (path.empty())
        return false;
    SettingsKey* parent = Find(std::vector<std::string>(path.begin(), path.end() - 1));
    return parent && parent->subKeys_.erase(FoldCase(path.back())) > 0;
}

const SettingsKey::NamedValue* SettingsKey::FindValue(std::string_view name) const
{
    auto it = values_.find(FoldCase(name));
    return it == values_.end() ? nullptr : &it->second;
}

// try_emplace leaves an existing entry's stored name alone, so only the value is replaced. An
// equal value (compared with ==) reports no change.
bool SettingsKey::SetValue(const std::string& name, const SettingValue& value)
{
    auto [it, inserted] = values_.try_emplace(FoldCase(name), NamedValue{name, value});
    if (inserted)
        return true;
    if (it->second.value == value)
        return false;
    it->second.value = value;
    return true;
}

bool SettingsKey::RemoveValue(std::string_view name)
{
    return values_.erase(FoldCase(name)) > 0;
}

std::vector<std::string> SettingsKey::SubKeyNames() const
{
    std::vector<std::string> names;
    names.reserve(subKeys_.size());
    for (const auto& [folded, key] : subKeys_)
        names.push_back(key->name_);
    return names;
}

std::vector<std::string> SettingsKey::ValueNames() const
{
    std::vector<std::string> names;
    names.reserve(values_.size());
    for (const auto& [folded, named] : values_)
        names.push_back(named.name);
    return names;
}
