// Little-endian bytes for files that tests make by hand.
#pragma once

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Builds a byte buffer through chained calls, writing each multi-byte value least significant byte
// first.
struct Bytes {
    std::vector<uint8_t> data;
    // Casting to unsigned keeps the two's-complement bits, so -1 becomes four 0xFF bytes.
    Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& F64(double v)
    {
        // Writes the raw IEEE-754 bit pattern, low byte first.
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            data.push_back(uint8_t(bits >> (8 * i)));
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    void Save(const std::string& path) const
    {
        // Truncates any existing file; write failures go unreported.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
};
