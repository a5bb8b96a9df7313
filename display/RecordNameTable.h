// The names that the view's entity records share: each distinct set of class name, layer name and
// two spare texts is kept once, and every record points at its set.
//
// Callers: the view, on the thread that changes its records (the command thread during a
// regeneration, under the redraw halt). A set, once added, neither moves nor changes until Clear, so
// other threads may read a record's names while sets are added; Clear runs only when no record is left.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

struct RecordNames {
    std::string className;
    std::string layerName;
    std::string text1;
    std::string text2;
};

class RecordNameTable {
public:
    RecordNameTable() = default;
    RecordNameTable(const RecordNameTable&) = delete;
    RecordNameTable& operator=(const RecordNameTable&) = delete;

    // The set of these names, added when new. Null when it cannot be added (memory).
    const RecordNames* Find(std::string_view className, std::string_view layerName, std::string_view text1,
                            std::string_view text2);
    // Forgets every set; no record may point at one any more.
    void Clear();
    size_t Count() const { return sets_.size(); }

    // The empty set of a record not yet filled.
    static const RecordNames& NoNames();

private:
    static std::string KeyOf(std::string_view className, std::string_view layerName, std::string_view text1,
                             std::string_view text2);

    std::deque<RecordNames> sets_;
    std::unordered_map<std::string, const RecordNames*> byKey_;
    // The sets found last: a regeneration meets the same few classes on the same few layers again and
    // again, and comparing names costs less than building a key.
    static constexpr size_t kRecent = 8;
    const RecordNames* recent_[kRecent] = {};
    size_t nextRecent_ = 0;
};
