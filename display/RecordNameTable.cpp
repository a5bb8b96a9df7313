/*
 * Interns sets of four names. Find first compares the names against a small ring of the sets it
 * returned last. Only on a miss does it build a length-prefixed key and look it up in a hash map,
 * appending a new set to the deque when the key is absent. The map and the ring hold pointers into
 * the deque, which stay valid as sets are appended, so Clear empties all three together.
 */
#include "display/RecordNameTable.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {
bool Matches(const RecordNames& names, std::string_view className, std::string_view layerName,
             std::string_view text1, std::string_view text2)
{
    return names.className == className && names.layerName == layerName && names.text1 == text1
        && names.text2 == text2;
}
}

const RecordNames* RecordNameTable::Find(std::string_view className, std::string_view layerName,
                                         std::string_view text1, std::string_view text2)
{
    for (const RecordNames* names : recent_) {
        if (names && Matches(*names, className, layerName, text1, text2))
            return names;
    }
    try {
        std::string key = KeyOf(className, layerName, text1, text2);
        auto found = byKey_.find(key);
        if (found == byKey_.end()) {
            sets_.push_back(RecordNames{std::string(className), std::string(layerName), std::string(text1),
                                        std::string(text2)});
            found = byKey_.emplace(std::move(key), &sets_.back()).first;
        }
        // Slots are overwritten in turn: the ninth find writes slot 0 again, since 8 % 8 is 0.
        recent_[nextRecent_++ % kRecent] = found->second;
        return found->second;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RecordNameTable::Clear()
{
    std::fill(std::begin(recent_), std::end(recent_), nullptr);
    byKey_.clear();
    sets_.clear();
}

const RecordNames& RecordNameTable::NoNames()
{
    static const RecordNames none;
    return none;
}

std::string RecordNameTable::KeyOf(std::string_view className, std::string_view layerName, std::string_view text1,
                                   std::string_view text2)
{
    // Each name with its length in front, so that no two sets give one key.
    std::string key;
    for (std::string_view name : {className, layerName, text1, text2}) {
        // Example: names "ab", "c", "d", "e" give the key 2:ab1:c1:d1:e.
        key += std::to_string(name.size());
        key += ':';
        key += name;
    }
    return key;
}
