/*
 * Holds the program's translated texts as key/value pairs, each key filed in a bucket chosen by
 * its first byte. Each bucket is a doubly linked list of LanguageEntry nodes. ParseLine turns "key
 * = value" lines into Insert calls. Insert refuses null input, duplicates and keys whose first
 * byte is not ASCII, and prepares a capitalised copy of each value. Find compares the keys within
 * a bucket ignoring ASCII case, and GetString returns the value, the capitalised copy or a
 * default. GetLangString reaches one table shared by the whole program through GetLanguageTable.
 */
#include "drawing/LanguageTable.h"

#include <new>

namespace {

bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// b must be NUL-terminated; the strings match only at equal length, so "Save" against "save" is
// true and "Save" against "Saves" fails at the final check.
bool EqualsIgnoringAsciiCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return b[i] == '\0';
}

// The ideographic space U+3000 in UTF-8, the "double-byte space" of Chinese texts.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool IsSingleByteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Strips any mix of ASCII white space and U+3000 from both ends, repeating until neither kind is
// left; a single U+3000 inside the text stays.
std::string_view TrimSpace(std::string_view text)
{
    for (;;) {
        if (!text.empty() && IsSingleByteSpace(text.front()))
            text.remove_prefix(1);
        else if (text.starts_with(kIdeographicSpace))
            text.remove_prefix(kIdeographicSpace.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && IsSingleByteSpace(text.back()))
            text.remove_suffix(1);
        else if (text.ends_with(kIdeographicSpace))
            text.remove_suffix(kIdeographicSpace.size());
        else
            break;
    }
    return text;
}

}  // namespace

LanguageEntry* LanguageBucket::AddNode()
{
    // nothrow new yields null when memory runs out, leaving the bucket unchanged.
    auto* node = new (std::nothrow) LanguageEntry;
    if (!node)
        return nullptr;
    if (!first_) {
        first_ = last_ = node;
        count_ = 1;
        return node;
    }
    // A bucket with a first node but no last pointer finds its tail by walking the list.
    if (!last_) {
        last_ = first_;
        while (last_->next)
            last_ = last_->next;
    }
    node->prev = last_;
    last_->next = node;
    last_ = node;
    ++count_;
    return node;
}

void LanguageBucket::Clear()
{
    // The next pointer is read before each delete, because the node is gone afterwards.
    for (LanguageEntry* node = first_; node;) {
        LanguageEntry* next = node->next;
        delete node;
        node = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
}

int LanguageTable::BucketIndex(const char* key)
{
    // Keys are indexed by their first byte as a signed character: multibyte lead bytes have none.
    return static_cast<signed char>(key[0]);
}

const LanguageEntry* LanguageTable::Find(const char* key) const
{
    if (!key)
        return nullptr;
    const int index = BucketIndex(key);
    // Lead bytes from 0x80 up are negative as signed char and have no bucket.
    if (index < 0)
        return nullptr;
    for (const LanguageEntry* node = buckets_[index].First(); node; node = node->next) {
        if (EqualsIgnoringAsciiCase(node->key, key))
            return node;
    }
    return nullptr;
}

bool LanguageTable::Insert(const char* key, const char* value)
{
    if (!key || !value)
        return false;
    const int index = BucketIndex(key);
    // A duplicate is refused, so the first line for a key wins.
    if (index < 0 || Find(key))
        return false;
    LanguageEntry* entry = buckets_[index].AddNode();
    if (!entry)
        return false;
    entry->key = key;
    entry->value = value;
    // Only an ASCII lowercase first byte is capitalised: "open" gets "Open", while "Open" or a
    // value starting with a multibyte letter keeps an empty copy, and GetString falls back to the
    // value.
    if (!entry->value.empty() && IsAsciiLower(entry->value.front())) {
        entry->capitalisedValue = entry->value;
        entry->capitalisedValue[0] = char(entry->value[0] - 'a' + 'A');
    }
    return true;
}

// "  Save = Speichern = x" gives key "Save" and value "Speichern"; text after a second '=' is
// dropped. A line without '=' or with an empty side is refused.
bool LanguageTable::ParseLine(std::string_view line)
{
    const size_t keyEnd = line.find('=');
    const std::string key(TrimSpace(line.substr(0, keyEnd)));
    if (key.empty() || keyEnd == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(keyEnd + 1);
    const std::string value(TrimSpace(rest.substr(0, rest.find('='))));
    if (value.empty())
        return false;
    return Insert(key.c_str(), value.c_str());
}

std::string LanguageTable::GetString(const char* key, const char* defaultText, bool capitalise) const
{
    if (const LanguageEntry* entry = Find(key)) {
        if (capitalise && !entry->capitalisedValue.empty())
            return entry->capitalisedValue;
        return entry->value;
    }
    // A null default gives an empty string.
    return defaultText ? std::string(defaultText) : std::string();
}

LanguageTable& GetLanguageTable()
{
    // A function-local static is built on first use; every caller shares this one table.
    static LanguageTable table;
    return table;
}

std::string GetLangString(const char* key, const char* defaultText, bool capitalise)
{
    return GetLanguageTable().GetString(key, defaultText, capitalise);
}

std::string GetLangString(const std::string& key, const char* defaultText, bool capitalise)
{
    return GetLanguageTable().GetString(key.c_str(), defaultText, capitalise);
}
