// Skeleton helpers of the centre-line mode that the trace itself does not run: repairing corner
// pixels, drawing chains into a raster and lengthening chains.
#include "trace/Tracer.h"

#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// A corner code and the two directions (dx, dy) in which ink must lie two pixels away.
struct CornerRule {
    uint8_t code;
    int dx;
    int dy;
};

constexpr CornerRule kCornerRules[] = {
    {10, -1, -1}, // up and left
    {18, 1, -1},  // up and right
    {72, -1, 1},  // left and down
    {80, 1, 1},   // right and down
};

int Outward(double difference)
{
    if (difference >= 1.0)
        return 1;
    if (difference <= -1.0)
        return -1;
    return 0;
}

} // namespace

int32_t Tracer::RepairSkeletonCorners()
{
    if (!work || !source)
        return 0;
    std::vector<std::pair<int32_t, int32_t>> repairs;
    const int32_t width = work->Width();
    const int32_t height = work->Height();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (IsInkPixel(*work, x, y) || !IsInkPixel(*source, x, y))
                continue;
            const uint8_t code = InkNeighbourCode(*work, x, y);
            for (const CornerRule& rule : kCornerRules) {
                if (code == rule.code && IsInkPixel(*work, x + 2 * rule.dx, y) && IsInkPixel(*work, x, y + 2 * rule.dy)) {
                    repairs.emplace_back(x, y);
                    break;
                }
            }
        }
    }
    for (const auto& [x, y] : repairs)
        SetInkPixel(*work, x, y, true);
    return static_cast<int32_t>(repairs.size());
}

void Tracer::DrawChains(RasterImage& raster) const
{
    raster.Fill(0);
    for (const TraceChain& chain : chains) {
        for (const TracePoint& p : chain.points)
            SetInkPixelChecked(raster, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), true);
    }
}

void Tracer::LengthenChains()
{
    for (TraceChain& chain : chains) {
        if (chain.points.size() < 2)
            continue;
        TracePoint& head = chain.points.front();
        const TracePoint& second = *std::next(chain.points.begin());
        head.x += Outward(head.x - second.x);
        head.y += Outward(head.y - second.y);
        TracePoint& tail = chain.points.back();
        const TracePoint& before = *std::prev(chain.points.end(), 2);
        tail.x += Outward(tail.x - before.x);
        tail.y += Outward(tail.y - before.y);
    }
}
