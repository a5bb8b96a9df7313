// The language table: every user-visible text is fetched by key together with a built-in default.
//
// The menu-file loader fills the one process-wide table once at start-up, on the UI thread, from
// the lines of the menu file's language package; afterwards every thread only reads it, so there is
// no lock. Keys are matched with ASCII letters folded, but the bucket is chosen by the exact first
// byte: a key stored as "fade" is not found as "Fade", while "FADE" finds "FAdE". Keys whose first
// byte is 0x80 or above (a multibyte character) have no bucket: they are never stored nor found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One key/value pair, a node of its bucket's doubly linked list.
struct LanguageEntry {
    LanguageEntry* prev = nullptr;
    LanguageEntry* next = nullptr;
    std::string key;
    std::string value;
    // The value with its first letter in upper case when it begins with a-z; empty otherwise.
    std::string capitalisedValue;
};

class LanguageBucket {
public:
    LanguageBucket() = default;
    ~LanguageBucket() { Clear(); }
    LanguageBucket(const LanguageBucket&) = delete;
    LanguageBucket& operator=(const LanguageBucket&) = delete;

    // Appends a new empty entry; nullptr when memory runs out.
    LanguageEntry* AddNode();
    // Frees every entry.
    void Clear();

    LanguageEntry* First() const { return first_; }
    LanguageEntry* Last() const { return last_; }
    int32_t Count() const { return count_; }

private:
    LanguageEntry* first_ = nullptr;
    LanguageEntry* last_ = nullptr;
    int32_t count_ = 0;
};

class LanguageTable {
public:
    static constexpr int kBucketCount = 256;

    // Splits "key = value" and inserts the pair. Blanks, tabs and the ideographic space around
    // either side are dropped; the value ends at a second "=". Lines without "=" or with an empty
    // side are ignored (false), as are keys that are already present.
    bool ParseLine(std::string_view line);
    // False when either text is missing, the key starts with a byte >= 0x80 or is already present
    // (the first definition of a key wins).
    bool Insert(const char* key, const char* value);
    const LanguageEntry* Find(const char* key) const;

    // The text of the key (its capitalised form when asked for and there is one), or the default
    // when the key is missing; a null default gives an empty text.
    std::string GetString(const char* key, const char* defaultText, bool capitalise) const;

    const LanguageBucket& Bucket(int index) const { return buckets_[index]; }

private:
    static int BucketIndex(const char* key);

    LanguageBucket buckets_[kBucketCount];
};

// The program's one table, filled from the language package of the menu file.
LanguageTable& GetLanguageTable();

// The text of the key from the program's table, or the built-in default.
std::string GetLangString(const char* key, const char* defaultText, bool capitalise);
std::string GetLangString(const std::string& key, const char* defaultText, bool capitalise);
