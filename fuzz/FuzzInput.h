// Helpers of the fuzz targets: reading typed values off the fuzzer's bytes, a scratch file for the
// readers that take a path, and the check that stops a run on a fault.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

// Stops the run (libFuzzer keeps the input as a crash) when the condition fails.
#define FUZZ_CHECK(condition, what)                                                                  \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__);     \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

// Values taken one after another from the input; past its end every value is 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t U32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }
    // A number on a grid of quarters from -span to span: fuzzed shapes meet sides and corners exactly.
    double Quarter(int span) { return (int(Byte()) % (8 * span + 1) - 4 * span) / 4.0; }
    // A short string of the following bytes (length first).
    std::string Text(size_t longest)
    {
        const size_t length = std::min<size_t>(Byte() % (longest + 1), size_ - std::min(at_, size_));
        std::string text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return text;
    }
    std::string_view Rest() const
    {
        return at_ < size_ ? std::string_view(reinterpret_cast<const char*>(data_ + at_), size_ - at_) : std::string_view();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A file of this process in the temporary folder, rewritten for each input.
class FuzzScratchFile {
public:
    explicit FuzzScratchFile(const char* suffix)
    {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/kesp-fuzz-" + std::to_string(getpid()) + suffix;
    }
    ~FuzzScratchFile() { std::remove(path_.c_str()); }

    const std::string& Write(const uint8_t* data, size_t size)
    {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file) {
            if (size > 0)
                std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        return path_;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
