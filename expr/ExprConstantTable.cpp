/*
 * Holds the named constants and the variables as two global tables and moves them to and from
 * their binary file. Set is the single way records enter a table: it updates a name already
 * present or appends a new one. Read passes every parsed record through Set unsorted and sorts
 * once at the end. Write serialises in list order with the helpers below, which fix the byte order
 * so a file reads the same on any host.
 */
#include "expr/ExprConstantTable.h"

#include "expr/ExprBuiltinTable.h"
#include "expr/ExprListSort.h"
#include "expr/ExprText.h"
#include "platform/SafeFileWriter.h"

#include <QFile>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

ExprConstantTable ExprConstants;
ExprConstantTable ExprVariables;

namespace {

enum class FieldRead { Complete, Truncated, NothingLeft };

// Reads bytes up to a zero byte.
FieldRead ReadZeroTerminated(QFile& file, std::string& text)
{
    text.clear();
    char byte = 0;
    bool any = false;
    while (file.getChar(&byte)) {
        any = true;
        if (byte == '\0')
            return FieldRead::Complete;
        text += byte;
    }
    return any ? FieldRead::Truncated : FieldRead::NothingLeft;
}

bool ReadDouble(QFile& file, double& value)
{
    unsigned char bytes[8];
    if (file.read(reinterpret_cast<char*>(bytes), 8) != 8)
        return false;
    uint64_t bits = 0;
    // Byte 0 ends in the lowest bits, so the file is little-endian whatever the host: bytes 00 00
    // 00 00 00 00 F0 3F give bits 0x3FF0000000000000, which is 1.0.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    value = std::bit_cast<double>(bits);
    return true;
}

// A text field ends at its first zero byte, as the file format cannot hold one inside.
void AppendZeroTerminated(QByteArray& out, const std::string& text)
{
    out.append(text.c_str(), static_cast<qsizetype>(std::strlen(text.c_str())));
    out.append('\0');
}

void AppendDouble(QByteArray& out, double value)
{
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // Lowest byte first, the mirror of ReadDouble.
    for (int i = 0; i < 8; ++i, bits >>= 8)
        out.append(static_cast<char>(bits & 0xFF));
}

} // namespace

// A linear scan. Set keeps names unique ignoring case, so the first match is the only one.
ExprConstant* ExprConstantTable::Find(std::string_view name)
{
    for (ExprConstant& constant : constants)
        if (ExprEqualNoCase(constant.name, name))
            return &constant;
    return nullptr;
}

const ExprConstant* ExprConstantTable::Find(std::string_view name) const
{
    // The const overload reuses the same search, which only reads.
    return const_cast<ExprConstantTable*>(this)->Find(name);
}

bool ExprConstantTable::Set(const std::string& name, double value, std::optional<std::string_view> comment,
                            bool sortWhenNew)
{
    if (name.empty() || !std::isfinite(value))
        return false;
    // An existing record keeps its first spelling: setting "pi" updates "PI" and the name stays
    // "PI". Without a comment the old one stays.
    if (ExprConstant* existing = Find(name)) {
        existing->value = value;
        if (comment)
            existing->comment = *comment;
        return true;
    }
    ExprConstant record;
    record.name = name;
    record.value = value;
    if (comment)
        record.comment = *comment;
    const int32_t before = constants.count;
    // AddTail answers with the count, so an unchanged count means the append failed.
    if (constants.AddTail(record) == before)
        return false;
    if (sortWhenNew)
        Sort();
    return true;
}

void ExprConstantTable::Sort()
{
    SortLinkedList(constants, [](const ExprConstant& a, const ExprConstant& b) {
        return ExprCompareNoCase(a.name, b.name) < 0;
    });
}

bool ExprConstantTable::Write(const std::string& fileName) const
{
    QByteArray bytes;
    for (const ExprConstant& constant : constants) {
        AppendZeroTerminated(bytes, constant.name);
        AppendDouble(bytes, constant.value);
        AppendZeroTerminated(bytes, constant.comment);
    }
    return SafeFileWriter::WriteFile(fileName, std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool ExprConstantTable::Read(const std::string& fileName, bool addDefaults)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        if (addDefaults) {
            // Set replaces a record already in the table, so a PI present before Read takes the
            // default value.
            Set("PI", ExprPi, "The ratio of the circumference of a circle to its diameter.", true);
            Set("g", 9.80665, "Acceleration of gravity", true);
        }
        Sort();
        return false;
    }
    // The table is not emptied first: file records are merged into what it already holds, and a
    // name already present takes the file's value.
    bool wholeFile = false;
    for (;;) {
        std::string name;
        const FieldRead nameRead = ReadZeroTerminated(file, name);
        if (nameRead == FieldRead::NothingLeft) {
            // Only a clean end without a read error counts as the whole file.
            wholeFile = file.error() == QFileDevice::NoError;
            break;
        }
        if (nameRead == FieldRead::Truncated || name.empty())
            break;
        double value = 0;
        if (!ReadDouble(file, value) || !std::isfinite(value))
            break;
        std::string comment;
        if (ReadZeroTerminated(file, comment) != FieldRead::Complete)
            break;
        // Left unsorted here and sorted once after the loop. A name repeated in the file keeps the
        // later value and comment; an empty comment counts, since one is always passed.
        Set(name, value, comment, false);
    }
    Sort();
    return wholeFile;
}
