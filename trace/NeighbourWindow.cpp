/*
 * Keeps three unpacked rows of a 1-bit raster in one block. Attach splits the block into the
 * above, current and below arrays. Begin fills all three, and each Advance rotates them and
 * unpacks only the new row below, so the calls must come in the order Attach, Begin, then Advance.
 */
#include "trace/NeighbourWindow.h"

#include "raster/RasterImage.h"

#include <cstring>
#include <new>
#include <utility>

bool NeighbourWindow::Attach(RasterImage* raster)
{
    Free();
    if (!raster)
        return false;
    // Each row gets one spare byte past its last pixel, and that byte is kept zero.
    const size_t rowBytes = static_cast<size_t>(raster->Width()) + 1;
    storage_.reset(new (std::nothrow) uint8_t[3 * rowBytes]);
    if (!storage_)
        return false;
    raster_ = raster;
    width_ = raster->Width();
    above_ = storage_.get();
    current_ = above_ + rowBytes;
    below_ = current_ + rowBytes;
    return true;
}

void NeighbourWindow::Unpack(int32_t row, uint8_t* out) const
{
    const size_t bytes = static_cast<size_t>(width_) + 1;
    if (row < 0 || row >= raster_->Height()) {
        std::memset(out, 0, bytes);
        return;
    }
    out[width_] = 0;
    if (!raster_->UnpackRow(row, out))
        std::memset(out, 0, bytes); // not a 1-bit raster: nothing to read as ink
}

void NeighbourWindow::Begin(int32_t y)
{
    Unpack(y - 1, above_);
    Unpack(y, current_);
    Unpack(y + 1, below_);
}

void NeighbourWindow::Advance(int32_t y)
{
    // The array that held the old above row is reused for the new below row.
    uint8_t* recycled = above_;
    above_ = current_;
    current_ = below_;
    below_ = recycled;
    Unpack(y + 1, below_);
}

void NeighbourWindow::Free()
{
    storage_.reset();
    above_ = current_ = below_ = nullptr;
    raster_ = nullptr;
    width_ = 0;
}
