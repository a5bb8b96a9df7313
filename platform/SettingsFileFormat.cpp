/*
 * Converts a SettingsKey tree to and from the line-based settings text. Write walks the tree depth
 * first, giving each key a bracketed header line followed by one quoted name=value line per value,
 * then recurses into its sub-keys. Read splits the text into lines: a header selects, and creates
 * if needed, the key that the value lines after it fill, and every line it cannot parse is skipped
 * and counted. Both directions share the hex helpers and the two escaping schemes: quoting for
 * value names and strings, and %HH for key-name components.
 */
#include "platform/SettingsFileFormat.h"

#include <charconv>

namespace {

// Output is always lowercase; HexValue accepts either case when reading back.
const char kHexDigits[] = "0123456789abcdef";
const std::string_view kDwordTag = "dword:";
const std::string_view kHexTag = "hex:";

// High nibble first, so 0xA7 becomes "a7".
void AppendHexByte(std::string& out, uint8_t byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Needs two hex characters at text[pos] and does not move pos; for example, "3F" gives 3*16+15 =
// 63. Callers advance past the digits themselves.
bool ReadHexByte(std::string_view text, size_t pos, uint8_t& byte)
{
    if (pos + 2 > text.size())
        return false;
    int high = HexValue(text[pos]);
    int low = HexValue(text[pos + 1]);
    if (high < 0 || low < 0)
        return false;
    byte = static_cast<uint8_t>(high * 16 + low);
    return true;
}

// Length of the valid UTF-8 sequence starting at text[pos], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t Utf8SequenceLength(std::string_view text, size_t pos)
{
    // Indexes relative to pos. Bytes after the lead are read only after the length check below.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const uint8_t lead = byte(0);
    size_t length;
    uint32_t minimum;
    uint32_t code;
    if (lead < 0x80)
        return 1;
    // The lead byte fixes the sequence length and the smallest code point that length may encode,
    // so overlong forms are caught. For example, C0 80 decodes to 0, which is below 0x80, and is
    // rejected.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        // Stray continuation bytes (0x80–0xBF) and leads of 0xF8 or more land here.
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (pos + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // For example, ED A0 80 decodes to 0xD800, a surrogate, and is rejected. Each of its bytes is
    // then escaped on its own.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Covers ASCII controls and DEL only. Bytes of 0x80 and above are judged by the UTF-8 check
// instead.
bool IsControl(uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// A dword is always written as eight hex digits, taking nibbles from shift 28 down to 0: 800 gives
// "dword:00000320". Binary bytes are comma separated, and an empty vector gives a bare "hex:".
std::string FormatValue(const SettingValue& value)
{
    std::string out;
    switch (value.type) {
    case SettingType::Dword: {
        out = kDwordTag;
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(value.dword >> shift) & 0x0F];
        break;
    }
    case SettingType::String:
        out = SettingsFileFormat::QuoteString(value.text);
        break;
    case SettingType::Binary:
        out = kHexTag;
        // Three characters per byte: two digits plus a comma.
        out.reserve(out.size() + value.bytes.size() * 3);
        for (size_t i = 0; i < value.bytes.size(); ++i) {
            if (i > 0)
                out += ',';
            AppendHexByte(out, value.bytes[i]);
        }
        break;
    }
    return out;
}

// At most eight digits, so the value always fits in 32 bits. Text left over after the digits, such
// as "12zz", fails the end check.
bool ParseDword(std::string_view text, uint32_t& value)
{
    if (text.empty() || text.size() > 8)
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads with a fixed stride of three ("hh,"). An empty list is valid, matching what FormatValue
// writes for no bytes. A trailing comma fails: with "01," the second ReadHexByte has no room.
bool ParseBinary(std::string_view text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (text.empty())
        return true;
    // n bytes take 3n-1 characters, so size/3+1 slots always suffice.
    bytes.reserve(text.size() / 3 + 1);
    for (size_t pos = 0;; pos += 3) {
        uint8_t byte;
        if (!ReadHexByte(text, pos, byte))
            return false;
        bytes.push_back(byte);
        if (pos + 2 == text.size())
            return true;
        if (text[pos + 2] != ',')
            return false;
    }
}

// The prefix picks the type. A string must end exactly at its closing quote, so anything after the
// quote makes the line bad.
bool ParseValue(std::string_view text, SettingValue& value)
{
    if (text.starts_with('"')) {
        size_t pos = 0;
        value.type = SettingType::String;
        return SettingsFileFormat::UnquoteString(text, pos, value.text) && pos == text.size();
    }
    if (text.starts_with(kDwordTag)) {
        value.type = SettingType::Dword;
        return ParseDword(text.substr(kDwordTag.size()), value.dword);
    }
    if (text.starts_with(kHexTag)) {
        value.type = SettingType::Binary;
        return ParseBinary(text.substr(kHexTag.size()), value.bytes);
    }
    return false;
}

// Only the root can go without a header, and only when it has no values. A root with values gets
// "[]", which Read maps back to the root. Every other key gets a header even when empty, so it
// survives a round trip.
void WriteKey(const SettingsKey& key, const std::string& path, std::string& out)
{
    if (!path.empty() || !key.Values().empty())
        out += "\n[" + path + "]\n";
    for (const auto& [folded, named] : key.Values())
        out += SettingsFileFormat::QuoteString(named.name) + "=" + FormatValue(named.value) + "\n";
    // The maps are ordered by folded name, so output is sorted without regard to case. Because the
    // walk is depth first, a parent's header always comes before its children's.
    for (const auto& [folded, sub] : key.SubKeys()) {
        const std::string name = SettingsFileFormat::EscapeKeyName(sub->Name());
        WriteKey(*sub, path.empty() ? name : path + "\\" + name, out);
    }
}

// The caller has already seen the '['. Each component is unescaped after the split, and the keys
// are created, so a header alone brings its key into being. Null means a missing ']' or a bad %HH.
SettingsKey* ReadKeyHeader(std::string_view line, SettingsKey& root)
{
    if (line.size() < 2 || line.back() != ']')
        return nullptr;
    std::vector<std::string> path;
    for (const std::string& part : SettingsKey::SplitPath(line.substr(1, line.size() - 2))) {
        std::string name;
        if (!SettingsFileFormat::UnescapeKeyName(part, name))
            return nullptr;
        path.push_back(std::move(name));
    }
    bool created;
    return &root.Create(path, created);
}

// The name must be quoted and directly followed by '=', with no spaces. A repeated name in one
// key, compared without regard to case, is overwritten by the later line.
bool ReadValueLine(std::string_view line, SettingsKey& key)
{
    size_t pos = 0;
    std::string name;
    SettingValue value;
    if (!SettingsFileFormat::UnquoteString(line, pos, name) || pos >= line.size() || line[pos] != '=' ||
        !ParseValue(line.substr(pos + 1), value))
        return false;
    key.SetValue(name, value);
    return true;
}

} // namespace

// Valid multi-byte UTF-8 is copied verbatim. Other control bytes and each byte of an invalid
// sequence become \xHH, so "a", 0x01, "b" is written as "a\x01b".
std::string SettingsFileFormat::QuoteString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        const auto byte = static_cast<uint8_t>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const size_t length = IsControl(byte) ? 0 : Utf8SequenceLength(text, pos);
            if (length == 0) {
                out += "\\x";
                AppendHexByte(out, byte);
                ++pos;
            } else {
                out.append(text.substr(pos, length));
                pos += length;
            }
            // The default branch has already advanced pos, so it skips the shared increment below.
            continue;
        }
        }
        ++pos;
    }
    out += '"';
    return out;
}

// Any byte except '"' and '\' is taken as is. An unknown escape, a \x without two hex digits, or a
// missing closing quote returns false with pos unchanged.
bool SettingsFileFormat::UnquoteString(std::string_view text, size_t& pos, std::string& out)
{
    out.clear();
    if (pos >= text.size() || text[pos] != '"')
        return false;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            uint8_t byte;
            if (!ReadHexByte(text, i + 1, byte))
                return false;
            out += static_cast<char>(byte);
            // Skips the two hex digits; the loop's own increment then moves past the second one.
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// '%' is escaped as well, so every '%' in the output starts an escape: "50%" becomes "50%25".
std::string SettingsFileFormat::EscapeKeyName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t pos = 0; pos < name.size();) {
        const auto byte = static_cast<uint8_t>(name[pos]);
        const size_t length = (IsControl(byte) || byte == '%') ? 0 : Utf8SequenceLength(name, pos);
        if (length == 0) {
            out += '%';
            AppendHexByte(out, byte);
            ++pos;
        } else {
            out.append(name.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

// Any '%' must be followed by two hex digits, so "a%2" fails. "50%25" reads back as "50%".
bool SettingsFileFormat::UnescapeKeyName(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] != '%') {
            out += text[pos];
            continue;
        }
        uint8_t byte;
        if (!ReadHexByte(text, pos + 1, byte))
            return false;
        out += static_cast<char>(byte);
        pos += 2;
    }
    return true;
}

// Read skips the leading '#' line. The root is written with an empty path.
std::string SettingsFileFormat::Write(const SettingsKey& root)
{
    std::string out = "# KESP settings (UTF-8; C escapes in quotes, %HH in key names)\n";
    WriteKey(root, {}, out);
    return out;
}

// Handles a last line with no newline, because end then becomes text.size(). Empty text gives an
// empty root with no bad lines.
SettingsKey SettingsFileFormat::Read(std::string_view text, int* badLines)
{
    SettingsKey root;
    SettingsKey* current = &root;  // null below an unreadable key header: its values have no home
    int bad = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))  // a file saved by a Windows editor; a real CR is always escaped
            line.remove_suffix(1);
        // Blank and comment lines are never counted as bad.
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;

        // A bad header nulls current, so each value line after it counts as bad until the next
        // good header.
        if (line.front() == '[') {
            current = ReadKeyHeader(line, root);
            bad += current ? 0 : 1;
        } else if (!current || !ReadValueLine(line, *current)) {
            ++bad;
        }
    }
    if (badLines)
        *badLines = bad;
    return root;
}
