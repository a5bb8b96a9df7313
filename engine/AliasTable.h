// The aliases of the command line: short words that stand for a whole command text ("e" for
// "^C^Cerase"). Only a whole typed text is looked up, never one word of it.
#pragma once

#include <cstdint>
#include <string_view>

// A fixed record: texts longer than the fields are cut (an alias has at most 31 characters).
struct AliasEntry {
    char macro[256] = {};
    char alias[32] = {};
};

class AliasTable {
public:
    AliasTable() = default;
    ~AliasTable() { FreeRecordArray(); }
    AliasTable(const AliasTable&) = delete;
    AliasTable& operator=(const AliasTable&) = delete;

    // Appends a record with copies of both texts; false when no room could be made.
    bool Add(std::string_view macro, std::string_view alias);
    // Makes room for one more record: grows by 32 records while the count is at most 32, by count + 32
    // above that.
    bool Reserve();
    // Frees the records; count and capacity become 0.
    void FreeRecordArray();

    // The macro of the first record whose alias equals the text without regard to ASCII case, or null.
    const char* Find(std::string_view text) const;

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    const AliasEntry& At(int32_t index) const { return entries_[index]; }

    // The 31 aliases of the command line, in their order.
    void AddBuiltinAliases();

private:
    AliasEntry* entries_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};
