// The centre-line mode of the tracer: thinning, junction marking and following of the skeleton.
#include "trace/Tracer.h"

#include "platform/Messages.h"
#include "raster/RasterImage.h"
#include "shell/ProgressSink.h"
#include "trace/NeighbourWindow.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/SkeletonThinning.h"
#include "trace/TraceText.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <string>

namespace {

// Neighbour codes of junction pixels: T-junctions (26, 88, ...), crosses (90, 165), Ys (37, ...).
constexpr uint8_t kJunctionCodes[] = {
    26,  27,  37,  49,  50,  53,  58,  60,  69,  74,  76,  77,  78,  81,  82,  83,  85,
    88,  89,  90,  92,  93,  94,  101, 113, 114, 115, 117, 119, 133, 138, 140, 141, 142,
    154, 161, 162, 163, 164, 165, 166, 167, 173, 177, 181, 186, 197, 202, 204, 210, 229,
};
static_assert(sizeof(kJunctionCodes) == 51);

constexpr std::array<bool, 256> MakeJunctionTable()
{
    std::array<bool, 256> table{};
    for (uint8_t code : kJunctionCodes)
        table[code] = true;
    return table;
}

constexpr std::array<bool, 256> kJunction = MakeJunctionTable();

constexpr uint8_t kFadedInkGrey = 210;

void PostResult(ProgressSink* progress, uintptr_t code)
{
    if (progress)
        progress->PostMsg(WM_CAD_PROCESS_RESULT, code, 0);
}

// The first ink pixel of the byte array at or after x (all bytes are 0 or 1), or `width`.
int32_t NextSetByte(const uint8_t* bytes, int32_t x, int32_t width)
{
    while (x < width) {
        if ((x & 7) == 0 && x + 8 <= width) {
            uint64_t eight;
            std::memcpy(&eight, bytes + x, sizeof(eight));
            if (eight == 0) {
                x += 8;
                continue;
            }
        }
        if (bytes[x])
            return x;
        ++x;
    }
    return width;
}

} // namespace

bool IsJunctionCode(uint8_t code)
{
    return kJunction[code];
}

bool Tracer::TraceCenterLine(ProgressSink* progress)
{
    chains.clear();
    FreeWorkRasters();
    bool traced = false;
    try {
        if (!MakeWorkCopy())
            return false;
        traced = ThinFirstStep(work.get(), progress) && ThinSecondStep(work.get(), progress)
                 && TraceCenterLineChains(progress);
    } catch (...) {
        FreeWorkRasters();
        PostResult(progress, PROCESS_RESULT_EXCEPTION);
        return false;
    }
    FreeWorkRasters();
    if (!traced)
        return false;
    source->SetPaletteGray(1, kFadedInkGrey);
    return true;
}

bool Tracer::TraceCenterLineChains(ProgressSink* progress)
{
    if (!work)
        return false;
    // The junction mask starts blank: a new block cleared once, not a copy of the source cleared.
    mask.reset(new (std::nothrow) RasterImage());
    if (!mask || !mask->CreateUninitialised(source->Width(), source->Height(), 1)) {
        FreeWorkRasters();
        PostResult(progress, PROCESS_RESULT_NO_MEMORY);
        return false;
    }
    std::memset(mask->Bits(), 0, static_cast<size_t>(mask->Pitch()) * static_cast<size_t>(mask->Height()));
    if (!MarkJunctions(progress)) {
        FreeWorkRasters();
        return false;
    }

    const std::string text = TraceText("ProcessTraceCenterLine", "Trace center line");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    const int32_t width = work->Width();
    const int32_t height = work->Height();
    const int32_t rowBytes = (width + 7) / 8;
    const uint8_t lastByteMask = static_cast<uint8_t>(0xFF << (8 * rowBytes - width));
    int32_t lastPosition = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = work->Row(y);
        for (int32_t b = 0; b < rowBytes; ++b) {
            if ((b & 7) == 0 && b + 8 <= rowBytes) {
                uint64_t eight;
                std::memcpy(&eight, row + b, sizeof(eight));
                if (eight == 0) {
                    b += 7;
                    continue;
                }
            }
            // Walks clear pixels (never set them), so the byte is read again after each walk.
            const uint8_t keep = (b == rowBytes - 1) ? lastByteMask : 0xFF;
            for (uint8_t bits = row[b] & keep; bits; bits = row[b] & keep)
                TraceFrom(8 * b + std::countl_zero(bits), y);
        }
        if (progress) {
            if (progress->IsCancelled()) {
                chains.clear();
                FreeWorkRasters();
                PostResult(progress, PROCESS_RESULT_CANCELLED);
                return false;
            }
            const int32_t position = static_cast<int32_t>(int64_t{y} * 100 / height);
            if (position != lastPosition) {
                progress->StepTo(nullptr, position);
                lastPosition = position;
            }
        }
    }
    mask.reset();
    if (progress)
        progress->EndStep(text.c_str());
    return true;
}

bool Tracer::MarkJunctions(ProgressSink* progress)
{
    const std::string text = TraceText("ProcessTraceCenterInit", "Trace center initialize");
    if (progress)
        progress->BeginStep(text.c_str(), 100);
    NeighbourWindow window;
    if (!work || !mask || !window.Attach(work.get())) {
        PostResult(progress, PROCESS_RESULT_EXCEPTION);
        return false;
    }
    const int32_t width = work->Width();
    const int32_t height = work->Height();
    int32_t lastPosition = -1;
    for (int32_t y = 0; y < height; ++y) {
        if (y == 0)
            window.Begin();
        else
            window.Advance(y);
        // The window keeps the skeleton as it was, so two adjacent junction pixels are both marked.
        const uint8_t* current = window.Current();
        for (int32_t x = NextSetByte(current, 0, width); x < width; x = NextSetByte(current, x + 1, width)) {
            if (kJunction[window.Code(x)]) {
                SetInkPixel(*mask, x, y, true);
                SetInkPixel(*work, x, y, false);
            }
        }
        if (progress) {
            if (progress->IsCancelled()) {
                PostResult(progress, PROCESS_RESULT_CANCELLED);
                return false;
            }
            const int32_t position = static_cast<int32_t>(int64_t{y} * 100 / height);
            if (position > lastPosition) {
                progress->StepTo(nullptr, position);
                lastPosition = position;
            }
        }
    }
    if (progress)
        progress->EndStep(text.c_str());
    return true;
}

bool Tracer::TraceFrom(int32_t x, int32_t y)
{
    TraceChain* chain;
    try {
        chain = &chains.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (FollowForward(*chain, x, y))
        FollowBackward(*chain, x, y);
    if (chain->points.size() > 1)
        return true;
    chains.pop_back();
    return false;
}

bool Tracer::FollowForward(TraceChain& chain, int32_t x, int32_t y)
{
    int32_t jx = x;
    int32_t jy = y;
    const bool startTouchesJunction = StepToInkNeighbour(*mask, jx, jy);
    chain.AppendPoint(x, y);
    SetInkPixel(*work, x, y, false);
    Walk(chain, x, y, true, startTouchesJunction);
    return !startTouchesJunction;
}

bool Tracer::FollowBackward(TraceChain& chain, int32_t x, int32_t y)
{
    Walk(chain, x, y, false, false);
    return !chain.points.empty();
}

// Follows the skeleton from (x, y), clearing every pixel it passes. Points are the first
// neighbour, the pixels at which the direction changes, the last pixel and a junction pixel met
// at the end; forward walks append them, backward walks prepend them.
void Tracer::Walk(TraceChain& chain, int32_t x, int32_t y, bool forward, bool startTouchesJunction)
{
    const auto add = [&](int32_t px, int32_t py) {
        if (forward)
            chain.AppendPoint(px, py);
        else
            chain.PrependPoint(px, py);
    };
    const auto junctionNeighbour = [&](int32_t cx, int32_t cy, int32_t& jx, int32_t& jy, uint8_t& dj) {
        jx = cx;
        jy = cy;
        return StepToInkNeighbour(*mask, jx, jy, dj);
    };

    int32_t cx = x;
    int32_t cy = y;
    uint8_t lastDirection = 0;
    bool stepped = false;
    for (;;) {
        int32_t nx = cx;
        int32_t ny = cy;
        uint8_t direction;
        int32_t jx, jy;
        uint8_t junctionDirection;
        if (!StepToInkNeighbour(*work, nx, ny, direction)) {
            if (stepped) {
                add(cx, cy);
                if (junctionNeighbour(cx, cy, jx, jy, junctionDirection))
                    add(jx, jy);
            }
            return;
        }
        if (!stepped) {
            add(nx, ny);
            lastDirection = direction;
            if (startTouchesJunction) {
                // The point before the start lies opposite the first step, towards the junction.
                int32_t px = x;
                int32_t py = y;
                MoveByNeighbourCode(OppositeNeighbourCode(direction), px, py);
                chain.PrependPoint(px, py);
            }
            stepped = true;
        } else if (direction != lastDirection) {
            add(cx, cy);
            lastDirection = direction;
        }
        SetInkPixel(*work, nx, ny, false);
        cx = nx;
        cy = ny;
        if (junctionNeighbour(cx, cy, jx, jy, junctionDirection)) {
            if (junctionDirection != lastDirection)
                add(cx, cy);
            add(jx, jy);
            return;
        }
    }
}
