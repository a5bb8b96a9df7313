// Language tables from the fuzzer's lines ("key=text"): every parsed key is found again.
#include "FuzzInput.h"

#include "drawing/LanguageTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string_view text = in.Rest();
    LanguageTable table;
    size_t start = 0;
    // With <=, the text after the last newline, even an empty one, is parsed too, so an empty
    // input is one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        table.ParseLine(line);
        // A line without '=' is looked up whole.
        const std::string key(line.substr(0, line.find('=')));
        table.GetString(key.c_str(), "default", true);
        start = end + 1;
    }
    return 0;
}
