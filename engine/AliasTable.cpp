/*
 * Stores aliases in a growable array of fixed-size records. Add copies both texts into a record
 * after Reserve has made room. Find scans the records in order, so of two records with the same
 * alias, the one added first wins.
 */
#include "engine/AliasTable.h"

#include "engine/AsciiCase.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Copies as much of the text as fits, always zero-terminated.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text)
{
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

struct BuiltinAlias {
    const char* alias;
    const char* macro;
};

// "bw" names a command that does not exist ("BPoly"): it reports the unknown command as the program
// always did.
constexpr BuiltinAlias kBuiltinAliases[] = {
    {"z", "^C^Czoom"},
    {"zx", "^C^Czoom p"},
    {"ze", "^C^Czoom e"},
    {"e", "^C^Cerase"},
    {"u", "^C^CUndo"},
    {"re", "^C^CRedo"},
    {"r", "^C^CRedraw"},
    {"v", "^C^CMove"},
    {"m", "^C^CMove"},
    {"ro", "^C^CRotate"},
    {"rt", "^C^CRotate"},
    {"sc", "^C^CScale"},
    {"d", "^C^CDist"},
    {"ex", "^C^CExtend"},
    {"bw", "^C^CBPoly"},
    {"?", "^C^CHelp"},
    {"rg", "^C^CRegen"},
    {"st", "^C^Cstretch"},
    {"cp", "^C^Ccopy"},
    {"br", "^C^Cbreak"},
    {"mi", "^C^Cmirror"},
    {"f", "^C^Cfillet"},
    {"o", "^C^Coffset"},
    {"dimaligned", "^C^C_dimaligned"},
    {"dimlinear", "^C^C_dimlinear"},
    {"dimangular", "^C^C_dimangular"},
    {"dimradius", "^C^C_dimradius"},
    {"dimdiameter", "^C^C_dimdiameter"},
    {"dimscale", "^C^C_dimscale"},
    {"_imagetoggle", "^C^Cimagetoggle"},
    {"ii", "^C^Cinsertimage"},
};

}  // namespace

bool AliasTable::Reserve()
{
    // Growth happens when at most one slot is free, so one slot always stays unused. At count 31
    // with capacity 32 the array grows to 64; at count 63 with capacity 64 it grows by 95 to 159.
    if (count_ + 1 < capacity_)
        return true;
    const int32_t grow = count_ <= 32 ? 32 : count_ + 32;
    AliasEntry* larger = new (std::nothrow) AliasEntry[static_cast<size_t>(capacity_ + grow)];
    // On failure the old array, count and capacity stay as they were.
    if (!larger)
        return false;
    // Records hold only char arrays, so copying a record copies its texts.
    std::copy(entries_, entries_ + count_, larger);
    delete[] entries_;
    entries_ = larger;
    capacity_ += grow;
    return true;
}

bool AliasTable::Add(std::string_view macro, std::string_view alias)
{
    if (!Reserve())
        return false;
    AliasEntry& entry = entries_[count_];
    CopyField(entry.macro, macro);
    CopyField(entry.alias, alias);
    ++count_;
    return true;
}

void AliasTable::FreeRecordArray()
{
    delete[] entries_;
    entries_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

const char* AliasTable::Find(std::string_view text) const
{
    for (int32_t i = 0; i < count_; ++i) {
        if (EqualsIgnoringAsciiCase(entries_[i].alias, text))
            return entries_[i].macro;
    }
    return nullptr;
}

void AliasTable::AddBuiltinAliases()
{
    // Add takes the macro first and the alias second.
    for (const BuiltinAlias& builtin : kBuiltinAliases)
        Add(builtin.macro, builtin.alias);
}
