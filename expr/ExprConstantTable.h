// A table of named values, kept sorted by name (any case); names are unique within a table. The
// evaluator has two: the named constants and the variables that assignments fill.
//
// File of a table (binary, no header, no count), once per record in table order up to the end of
// the file: the name's bytes and a zero byte, the value as an 8-byte little-endian IEEE double, the
// comment's bytes and a zero byte.
#pragma once

#include "expr/ExprConstant.h"

#include <optional>
#include <string>
#include <string_view>

class ExprConstantTable {
public:
    ExprConstantList constants;

    // The record of that name (any case), or none.
    ExprConstant* Find(std::string_view name);
    const ExprConstant* Find(std::string_view name) const;

    // Sets the value, and the comment when one is given, of the record of that name; a new name is
    // appended (and the table sorted when asked). Refused (false) without a name or for a value that
    // is not a finite number.
    bool Set(const std::string& name, double value, std::optional<std::string_view> comment,
             bool sortWhenNew);

    // Ascending by name without regard to case.
    void Sort();

    // Writes every record to the file, replacing it only once the whole table is written. False
    // when the file cannot be written.
    bool Write(const std::string& fileName) const;

    // Reads the records of a file into the table, then sorts it. A file that cannot be opened adds,
    // when asked, the defaults "PI" and "g". Reading stops at a truncated or damaged record (an empty
    // name, a value that is not a finite number), which is dropped; the records before it stay.
    // True only when the whole file was read.
    bool Read(const std::string& fileName, bool addDefaults);
};

extern ExprConstantTable ExprConstants;
extern ExprConstantTable ExprVariables;
