// The three-row scan-line window: rows y - 1, y and y + 1 of a 1-bit raster unpacked to one byte
// per pixel (0 or 1), so that a whole raster can be coded row by row. A row that does not exist
// (above row 0, below the last row) is all zeros. The three arrays rotate as the window advances;
// each row is unpacked once per scan.
#pragma once

#include "trace/PixelNeighbourhood.h"

#include <cstdint>
#include <memory>

class RasterImage;

class NeighbourWindow {
public:
    NeighbourWindow() = default;
    ~NeighbourWindow() { Free(); }
    NeighbourWindow(const NeighbourWindow&) = delete;
    NeighbourWindow& operator=(const NeighbourWindow&) = delete;

    // False for a null raster or when the arrays cannot be allocated (nothing is kept then).
    bool Attach(RasterImage* raster);
    // Row y (by default row 0) becomes the current row.
    void Begin(int32_t y = 0);
    // Row y becomes the current row; y must be one more than the current row.
    void Advance(int32_t y);
    // The neighbour code of column x of the current row.
    uint8_t Code(int32_t x) const
    {
        uint8_t code = static_cast<uint8_t>((above_[x] << 1) | (below_[x] << 6));
        if (x >= 1)
            code = static_cast<uint8_t>(code | above_[x - 1] | (current_[x - 1] << 3) | (below_[x - 1] << 5));
        if (x < width_ - 1)
            code = static_cast<uint8_t>(code | (above_[x + 1] << 2) | (current_[x + 1] << 4) | (below_[x + 1] << 7));
        return code;
    }
    void Free();

    int32_t Width() const { return width_; }
    // The arrays, width + 1 bytes each. The current row may be changed by a caller that wants its
    // own changes to count for the pixels that follow.
    uint8_t* Above() const { return above_; }
    uint8_t* Current() const { return current_; }
    uint8_t* Below() const { return below_; }

private:
    void Unpack(int32_t row, uint8_t* out) const;

    RasterImage* raster_ = nullptr;
    std::unique_ptr<uint8_t[]> storage_;
    uint8_t* above_ = nullptr;
    uint8_t* current_ = nullptr;
    uint8_t* below_ = nullptr;
    int32_t width_ = 0;
};
