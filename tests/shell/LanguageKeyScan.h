// The language keys the program asks for, found in its sources by following them to the lookup.
//
// Every text is fetched by GetLangString(key, ...). A function whose parameter reaches the key of
// the lookup (or of such a function) takes a key there too (LangPrompt("SP_SCALE", ...)); a member
// that reaches it (GetLangString(entry.key, ...)) makes every table of its struct name keys there
// ({"EndPoint", "终止点"}); a function that stores its parameter in such a member takes a key. The
// literals passed in those places are the keys. Functions and structs are matched by name where
// they are seen: in their own file and in the files that include the header of that name.
#pragma once

#include "ProgramSources.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace language_key_scan {

struct Token {
    enum Kind { kIdent, kLiteral, kPunct, kNumber };
    Kind kind;
    std::string text;
    int line;
};

struct TokenFile {
    std::string path;
    std::string stem;                    // the file name without its extension
    std::set<std::string> includedStems; // the stems of the headers it includes
    std::vector<Token> tokens;
};

inline bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

inline bool IsKeyLike(const std::string& text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text) {
        if (!IsIdentChar(c))
            return false;
    }
    return true;
}

// Identifiers, literals (adjacent ones joined), numbers and punctuation ("->" and "::" as one);
// comments and preprocessor lines are left out, the stems of included headers are kept.
inline TokenFile Tokenize(const SourceFile& source)
{
    TokenFile file;
    file.path = source.path;
    file.stem = std::filesystem::path(source.path).stem().string();
    const std::string& text = source.text;
    int line = 1;
    bool lineStart = true;
    size_t i = 0;
    const auto skipQuoted = [&](size_t from, char quote) {
        size_t j = from + 1;
        while (j < text.size() && text[j] != quote)
            j += text[j] == '\\' ? 2 : 1;
        return std::min(j, text.size());
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            i = std::min(text.find('\n', i), text.size());
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(text.find("*/", i + 2), text.size());
            for (size_t k = i; k < end; ++k)
                line += text[k] == '\n';
            i = std::min(end + 2, text.size());
        } else if (c == '#' && lineStart) {
            size_t end = i;
            while (end < text.size() && (text[end] != '\n' || text[end - 1] == '\\'))
                line += text[end++] == '\n';
            const std::string directive = text.substr(i, end - i);
            const size_t open = directive.find('"');
            if (directive.find("include") != std::string::npos && open != std::string::npos) {
                const std::string header = directive.substr(open + 1, directive.find('"', open + 1) - open - 1);
                file.includedStems.insert(std::filesystem::path(header).stem().string());
            }
            i = end;
        } else if (c == '\'') {
            i = skipQuoted(i, '\'') + 1;
            lineStart = false;
        } else if (c == '"') {
            const size_t close = skipQuoted(i, '"');
            const std::string body = text.substr(i + 1, close - i - 1);
            if (!file.tokens.empty() && file.tokens.back().kind == Token::kLiteral)
                file.tokens.back().text += body;
            else
                file.tokens.push_back({Token::kLiteral, body, line});
            i = close + 1;
            lineStart = false;
        } else if (IsIdentChar(c)) {
            size_t end = i;
            while (end < text.size() && (IsIdentChar(text[end]) || (std::isdigit(static_cast<unsigned char>(c)) && text[end] == '.')))
                ++end;
            file.tokens.push_back({std::isdigit(static_cast<unsigned char>(c)) ? Token::kNumber : Token::kIdent,
                                   text.substr(i, end - i), line});
            i = end;
            lineStart = false;
        } else {
            const bool pair = text.compare(i, 2, "->") == 0 || text.compare(i, 2, "::") == 0;
            file.tokens.push_back({Token::kPunct, text.substr(i, pair ? 2 : 1), line});
            i += pair ? 2 : 1;
            lineStart = false;
        }
    }
    return file;
}

// The index of the token that closes the bracket opened at `open`; the end when it is not closed.
inline size_t Closing(const std::vector<Token>& tokens, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::kPunct)
            continue;
        const std::string& t = tokens[i].text;
        depth += (t == "(" || t == "[" || t == "{") ? 1 : (t == ")" || t == "]" || t == "}") ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return tokens.size();
}

using Range = std::pair<size_t, size_t>;  // [first, last) of a file's tokens

// The parts of [first, last) between the separators at bracket depth 0.
inline std::vector<Range> Split(const std::vector<Token>& tokens, Range range, const char* separator)
{
    std::vector<Range> parts;
    size_t start = range.first;
    for (size_t i = range.first; i < range.second; ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::kPunct && (token.text == "(" || token.text == "[" || token.text == "{")) {
            i = Closing(tokens, i);
        } else if (token.kind == Token::kPunct && token.text == separator) {
            parts.push_back({start, i});
            start = i + 1;
        }
    }
    if (start < range.second)
        parts.push_back({start, range.second});
    return parts;
}

inline bool Is(const Token& token, const char* punct) { return token.kind == Token::kPunct && token.text == punct; }

class KeyScan {
public:
    explicit KeyScan(const std::vector<SourceFile>& sources)
    {
        for (const SourceFile& source : sources)
            files_.push_back(Tokenize(source));
        slots_["GetLangString"].push_back({0, -1});
        for (bool grew = true; grew;)
            grew = FollowFunctions();
        FindKeyStructs();
        for (size_t f = 0; f < files_.size(); ++f) {
            CollectCallKeys(f);
            CollectTableKeys(f);
            CollectAssignedKeys(f);
        }
    }

    struct KeyUse {
        std::string where;  // a place that asks for it ("commands/ZoomCommand.cpp:41"), one without a default first
        std::set<std::string> defaults;  // the built-in defaults given with it
        bool everyUseHasADefault = true;
    };
    const std::map<std::string, KeyUse>& Keys() const { return keys_; }

private:
    struct Slot {
        size_t argument;
        int file;  // where the function is defined; -1: seen everywhere
    };
    struct Function {
        size_t file;
        std::string name;
        std::vector<std::string> parameters;
        Range body;  // from the parameter list's end to the body's end (a constructor's initialisers included)
    };

    // Whether what file `of` defines is seen in file `in`.
    bool Sees(size_t in, int of) const
    {
        return of < 0 || size_t(of) == in || files_[in].includedStems.count(files_[size_t(of)].stem) > 0;
    }

    std::vector<Function> Functions(size_t f) const
    {
        static const std::set<std::string> kNotFunctions = {"if", "for", "while", "switch", "catch", "return",
                                                            "sizeof", "decltype", "alignof", "static_assert"};
        static const std::set<std::string> kQualifiers = {"const", "override", "noexcept", "final", "mutable"};
        std::vector<Function> functions;
        const std::vector<Token>& t = files_[f].tokens;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != Token::kIdent || !Is(t[i + 1], "(") || kNotFunctions.count(t[i].text))
                continue;
            const size_t close = Closing(t, i + 1);
            size_t k = close + 1;
            while (k < t.size() && t[k].kind == Token::kIdent && kQualifiers.count(t[k].text))
                ++k;
            if (k >= t.size() || !(Is(t[k], "{") || Is(t[k], ":")))
                continue;
            // The body: the first brace at depth 0 after a closing bracket (past a constructor's
            // initialisers); a semicolon first means no definition.
            size_t body = t.size();
            for (size_t m = k; m < t.size(); ++m) {
                if (Is(t[m], ";"))
                    break;
                if (Is(t[m], "{") && (m == k || Is(t[m - 1], ")") || Is(t[m - 1], "}"))) {
                    body = m;
                    break;
                }
                if (Is(t[m], "(") || Is(t[m], "{") || Is(t[m], "["))
                    m = Closing(t, m);
            }
            if (body == t.size())
                continue;
            Function function{f, t[i].text, {}, {close + 1, Closing(t, body) + 1}};
            for (const Range& parameter : Split(t, {i + 2, close}, ",")) {
                std::string name;
                for (size_t m = parameter.first; m < parameter.second && !Is(t[m], "="); ++m)
                    name = t[m].kind == Token::kIdent ? t[m].text : name;
                function.parameters.push_back(name);
            }
            functions.push_back(function);
        }
        return functions;
    }

    // The calls in [range] of functions that take a key, with the argument at the key's place.
    template <typename Visit>
    void ForEachKeyArgument(size_t f, Range range, Visit visit) const
    {
        const std::vector<Token>& t = files_[f].tokens;
        for (size_t i = range.first; i + 1 < range.second; ++i) {
            if (t[i].kind != Token::kIdent || !Is(t[i + 1], "("))
                continue;
            const auto found = slots_.find(t[i].text);
            if (found == slots_.end())
                continue;
            const std::vector<Range> arguments = Split(t, {i + 2, Closing(t, i + 1)}, ",");
            for (const Slot& slot : found->second) {
                if (Sees(f, slot.file) && slot.argument < arguments.size())
                    visit(arguments[slot.argument],
                          slot.argument + 1 < arguments.size() ? arguments[slot.argument + 1] : Range{0, 0});
            }
        }
    }

    bool AddSlot(const std::string& name, size_t argument, size_t file)
    {
        for (const Slot& slot : slots_[name]) {
            if (slot.argument == argument && slot.file == int(file))
                return false;
        }
        slots_[name].push_back({argument, int(file)});
        return true;
    }

    // One round of following keys back from the lookup: true when a function or member was added.
    bool FollowFunctions()
    {
        bool grew = false;
        for (size_t f = 0; f < files_.size(); ++f) {
            const std::vector<Token>& t = files_[f].tokens;
            for (const Function& function : Functions(f)) {
                const auto parameterIndex = [&](const std::string& name) {
                    for (size_t p = 0; p < function.parameters.size(); ++p) {
                        if (function.parameters[p] == name)
                            return p;
                    }
                    return function.parameters.size();
                };
                ForEachKeyArgument(f, function.body, [&](Range argument, Range) {
                    const Token& last = t[argument.second - 1];
                    if (last.kind != Token::kIdent)
                        return;
                    const size_t p = parameterIndex(last.text);
                    if (argument.second - argument.first == 1 && p < function.parameters.size())
                        grew = AddSlot(function.name, p, f) || grew;
                    else if (argument.second - argument.first == 1 || Is(t[argument.second - 2], ".")
                             || Is(t[argument.second - 2], "->"))
                        grew = keyMembers_[last.text].insert(f).second || grew;
                });
                // A parameter stored in a key member: "entry->helpKey = helpKey".
                for (size_t i = function.body.first; i + 3 < function.body.second; ++i) {
                    if ((Is(t[i], ".") || Is(t[i], "->")) && keyMembers_.count(t[i + 1].text) && Is(t[i + 2], "=")
                        && t[i + 3].kind == Token::kIdent && parameterIndex(t[i + 3].text) < function.parameters.size())
                        grew = AddSlot(function.name, parameterIndex(t[i + 3].text), f) || grew;
                }
            }
        }
        return grew;
    }

    // Whether a member of that name reaches a lookup in a file that sees the struct of file f.
    bool IsKeyMember(const std::string& name, size_t f) const
    {
        const auto found = keyMembers_.find(name);
        if (found == keyMembers_.end())
            return false;
        for (size_t user : found->second) {
            if (Sees(user, int(f)))
                return true;
        }
        return false;
    }

    // The structs with key members, and the places of those members in an initialiser.
    void FindKeyStructs()
    {
        static const std::set<std::string> kNoMembers = {"static", "using", "typedef", "friend", "enum", "struct",
                                                         "class", "template"};
        for (size_t f = 0; f < files_.size(); ++f) {
            const std::vector<Token>& t = files_[f].tokens;
            for (size_t i = 0; i + 2 < t.size(); ++i) {
                if (!(t[i].text == "struct" || t[i].text == "class") || t[i + 1].kind != Token::kIdent)
                    continue;
                size_t open = i + 2;
                while (open < t.size() && !Is(t[open], "{") && !Is(t[open], ";"))
                    ++open;
                if (open >= t.size() || Is(t[open], ";"))
                    continue;
                std::vector<size_t> keyPlaces;
                size_t place = 0;
                for (Range declaration : Split(t, {open + 1, Closing(t, open)}, ";")) {
                    while (declaration.first + 1 < declaration.second && Is(t[declaration.first + 1], ":"))
                        declaration.first += 2;  // an access label
                    if (declaration.first >= declaration.second || kNoMembers.count(t[declaration.first].text))
                        continue;
                    int angle = 0;
                    bool isFunction = false;
                    for (size_t m = declaration.first; m < declaration.second; ++m) {
                        angle += Is(t[m], "<") ? 1 : Is(t[m], ">") ? -1 : 0;
                        isFunction = isFunction || (angle == 0 && Is(t[m], "("));
                    }
                    if (isFunction)
                        continue;
                    for (const Range& declarator : Split(t, declaration, ",")) {
                        std::string name;
                        for (size_t m = declarator.first;
                             m < declarator.second && !Is(t[m], "=") && !Is(t[m], "{") && !Is(t[m], "["); ++m)
                            name = t[m].kind == Token::kIdent ? t[m].text : name;
                        if (IsKeyMember(name, f))
                            keyPlaces.push_back(place);
                        ++place;
                    }
                }
                if (!keyPlaces.empty())
                    keyStructs_[t[i + 1].text].push_back({f, keyPlaces, {}});
            }
        }
        for (auto& [name, definitions] : keyStructs_) {
            const std::set<std::string> variables = VariablesOf(name);
            for (KeyStruct& definition : definitions)
                definition.variables = variables;
        }
    }

    // The names declared with the struct as their type: "S name", "S name[n]", "std::array<S, n> name".
    std::set<std::string> VariablesOf(const std::string& structName) const
    {
        std::set<std::string> variables;
        for (const TokenFile& file : files_) {
            const std::vector<Token>& t = file.tokens;
            for (size_t i = 0; i + 1 < t.size(); ++i) {
                if (t[i].text != structName || (i > 0 && (t[i - 1].text == "struct" || t[i - 1].text == "class")))
                    continue;
                size_t k = i + 1;
                if (Is(t[k], ",") && k + 2 < t.size() && Is(t[k + 2], ">"))
                    k += 3;
                if (k < t.size() && t[k].kind == Token::kIdent)
                    variables.insert(t[k].text);
            }
        }
        return variables;
    }

    // The keys written in the range; the range after it holds their built-in default when it is one
    // literal (the lookup's and its helpers' next argument, a table's next member).
    void AddKeys(size_t f, Range range, Range defaultRange = {0, 0})
    {
        const std::vector<Token>& t = files_[f].tokens;
        const bool hasDefault = defaultRange.second == defaultRange.first + 1 && t[defaultRange.first].kind == Token::kLiteral;
        for (size_t i = range.first; i < range.second; ++i) {
            if (t[i].kind != Token::kLiteral || !IsKeyLike(t[i].text))
                continue;
            const std::string where = files_[f].path + ":" + std::to_string(t[i].line);
            auto [use, added] = keys_.try_emplace(t[i].text, KeyUse{where, {}, true});
            if (hasDefault) {
                use->second.defaults.insert(t[defaultRange.first].text);
            } else if (use->second.everyUseHasADefault) {
                use->second.everyUseHasADefault = false;
                use->second.where = where;
            }
        }
    }

    void CollectCallKeys(size_t f)
    {
        ForEachKeyArgument(f, {0, files_[f].tokens.size()},
                           [&](Range argument, Range next) { AddKeys(f, argument, next); });
    }

    // The instances of a braced initialiser: one, or a list of them in braces.
    void CollectInstances(size_t f, size_t open, const std::vector<size_t>& keyPlaces)
    {
        const std::vector<Token>& t = files_[f].tokens;
        const std::vector<Range> items = Split(t, {open + 1, Closing(t, open)}, ",");
        bool allBraced = !items.empty();
        for (const Range& item : items)
            allBraced = allBraced && Is(t[item.first], "{") && Closing(t, item.first) + 1 == item.second;
        if (allBraced) {
            for (const Range& item : items)
                CollectInstances(f, item.first, keyPlaces);
            return;
        }
        for (size_t place : keyPlaces) {
            if (place < items.size())
                AddKeys(f, items[place], place + 1 < items.size() ? items[place + 1] : Range{0, 0});
        }
    }

    // Initialisers of variables and members of a key struct: "S name[] = {...}", "std::array<S, n>
    // name = {{...}}", "S name{...}", "S{...}", and "name_{...}" of a member declared as an S.
    void CollectTableKeys(size_t f)
    {
        const std::vector<Token>& t = files_[f].tokens;
        for (const auto& [structName, definitions] : keyStructs_) {
            for (const KeyStruct& definition : definitions) {
                if (!Sees(f, int(definition.file)))
                    continue;
                for (size_t i = 0; i + 1 < t.size(); ++i) {
                    if (t[i].kind != Token::kIdent || !(t[i].text == structName || definition.variables.count(t[i].text)))
                        continue;
                    size_t k = i + 1;
                    if (Is(t[k], "["))
                        k = Closing(t, k) + 1;
                    if (k < t.size() && Is(t[k], "="))
                        ++k;
                    if (k < t.size() && Is(t[k], "{"))
                        CollectInstances(f, k, definition.keyPlaces);
                }
            }
        }
    }

    // A key member or variable given its key directly: "kKey = "Name"" or "key{"Name"}".
    void CollectAssignedKeys(size_t f)
    {
        const std::vector<Token>& t = files_[f].tokens;
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            if (t[i].kind == Token::kIdent && IsKeyMember(t[i].text, f) && (Is(t[i + 1], "=") || Is(t[i + 1], "{"))
                && t[i + 2].kind == Token::kLiteral)
                AddKeys(f, {i + 2, i + 3});
        }
    }

    std::vector<TokenFile> files_;
    std::map<std::string, std::vector<Slot>> slots_;              // function name -> where it takes a key
    std::map<std::string, std::set<size_t>> keyMembers_;          // member name -> files that pass it on
    struct KeyStruct {
        size_t file;                   // where it is defined
        std::vector<size_t> keyPlaces; // the places of its key members in an initialiser
        std::set<std::string> variables;
    };
    std::map<std::string, std::vector<KeyStruct>> keyStructs_;  // by struct name
    std::map<std::string, KeyUse> keys_;
};

}  // namespace language_key_scan
