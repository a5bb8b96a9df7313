// The per-user settings store: a registry of keys and typed values.
//
// Keys are paths with "\" separators ("Software\KESP\CAD\Preference"). Key and value names match
// without regard to case (ASCII folding) but keep the case they were created with for listing.
// Values keep their type (32-bit DWORD, string, binary bytes), so callers can insist on a type and
// a size. Sub-keys and value names enumerate sorted without regard to case.
//
// The store lives in one readable text file per user ($XDG_CONFIG_HOME/kesp/settings.reg). Every
// change is written through at once: under a lock file the file is re-read, the change is applied
// to what is on disk and the result replaces the file atomically, so several processes that write
// at the same time lose nothing. Reads see the file as it was last read or written by this process
// (Reload() re-reads it).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class SettingType { Dword, String, Binary };

struct SettingValue {
    SettingType type = SettingType::Dword;
    uint32_t dword = 0;
    std::string text;            // SettingType::String (UTF-8)
    std::vector<uint8_t> bytes;  // SettingType::Binary

    static SettingValue FromDword(uint32_t v);
    static SettingValue FromString(std::string s);
    static SettingValue FromBinary(std::vector<uint8_t> b);
    bool operator==(const SettingValue&) const = default;
};

class SettingsStore {
public:
    // The store of this user: $XDG_CONFIG_HOME/kesp/settings.reg (or ~/.config when unset).
    // The path is taken from the environment on first use.
    static SettingsStore& User();

    explicit SettingsStore(std::string filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::string& FilePath() const;
    void Reload();

    bool KeyExists(const std::string& key) const;
    // Creates the key and its parents; true when it exists afterwards.
    bool CreateKey(const std::string& key);
    // Deletes the key with all its sub-keys and values; false when it did not exist.
    bool DeleteKey(const std::string& key);
    std::vector<std::string> SubKeys(const std::string& key) const;
    std::vector<std::string> ValueNames(const std::string& key) const;

    std::optional<SettingValue> Get(const std::string& key, const std::string& name) const;
    // Creates the key when needed. False when the file cannot be written (the change is then lost).
    bool Set(const std::string& key, const std::string& name, const SettingValue& value);
    bool DeleteValue(const std::string& key, const std::string& name);

    // Typed shortcuts: nullopt when the value is missing or has another type.
    std::optional<uint32_t> GetDword(const std::string& key, const std::string& name) const;
    std::optional<std::string> GetString(const std::string& key, const std::string& name) const;
    std::optional<std::vector<uint8_t>> GetBinary(const std::string& key, const std::string& name) const;
    bool SetDword(const std::string& key, const std::string& name, uint32_t value);
    bool SetString(const std::string& key, const std::string& name, const std::string& value);
    bool SetBinary(const std::string& key, const std::string& name, const std::vector<uint8_t>& value);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
