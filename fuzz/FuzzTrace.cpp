// Tracing from the fuzzer's bytes: a small 1-bit raster traced by the method and with the options the
// bytes choose, into a drawing in pixel units. The trace ends (traced, nothing found or refused) and
// every entity it makes lies, in finite numbers, near the raster.
//
// Input: the method (centre line, outline, fill pattern), a byte of switches, the chart type, five
// option values, the raster's width and height (1-64), then its rows, one bit a pixel, ink where set
// (past the input's end the pixels are white).
#include "FuzzInput.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/HandleArray.h"
#include "engine/CommandEngine.h"
#include "engine/SessionContext.h"
#include "raster/RasterImage.h"
#include "trace/PixelNeighbourhood.h"
#include "trace/TraceOptions.h"
#include "trace/TraceRunProcess.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr int32_t kLargestSide = 64;

void ChooseOptions(FuzzInput& input, TraceOptions& options)
{
    options.SetDefaults();
    options.i_AutoTraceWhat = 1 + input.Byte() % 3;
    const uint8_t switches = input.Byte();
    switch (input.Byte() % 3) {
    case 1:
        options.SetEngineeringChartType();
        break;
    case 2:
        options.SetTopographyChartType();
        break;
    default:
        break;
    }
    options.b_CalcWidth = switches & 1;
    options.b_DelLine = switches & 2;
    options.b_RecogniseCirArc = switches & 4;
    options.b_ForceOrtho = switches & 8;
    options.b_Connect = switches & 16;
    options.outline.b_RecogniseCirArc = switches & 32;
    options.outline.b_Fill = switches & 64;
    options.i_DelLine_Length = input.Byte() % 32;
    options.d_MaxDis = 0.25 + input.Byte() / 32.0;
    options.i_ConDis = input.Byte() % 16;
    options.outline.d_MaxDis = 0.25 + input.Byte() / 32.0;
    const uint8_t fill = input.Byte();
    options.outline.i_FillType = fill % 4;
    options.fillPattern.i_FillType = (fill >> 2) % 3;
    options.outline.d_FillSpace = options.fillPattern.d_FillSpace = 0.5 + (fill >> 4) / 2.0;
}

bool IsFinite(const Point2d& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CommandEngine engine;
    static SessionContext* const previous = SetThreadSessionContext(&engine.Context());
    (void)previous;

    FuzzInput input(data, size);
    ChooseOptions(input, TraceSettings);
    const int32_t width = 1 + input.Byte() % kLargestSide;
    const int32_t height = 1 + input.Byte() % kLargestSide;
    RasterImage raster;
    FUZZ_CHECK(raster.Create(width, height, 1), "a small raster could not be made");
    raster.Fill(0);
    uint8_t bits = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t bit = (y * width + x) % 8;
            if (bit == 0)
                bits = input.Byte();
            SetInkPixel(raster, x, y, (bits >> bit) & 1);
        }
    }
    raster.SetResolution(3937);  // 100 dpi

    DrawingDatabase& database = engine.Database();
    database.New();
    HandleArray handles;
    TraceRunProcess process;
    process.Setup(nullptr, &database, &handles, &raster, nullptr, TraceSettings.i_AutoTraceWhat);
    process.Run();
    FUZZ_CHECK(process.LastOutcome() != TraceRunProcess::Outcome::kNotRun, "the trace did not run");

    // In pixel units the output lies on the raster: allow a raster's size around it for fitted arcs.
    const double margin = std::max(width, height);
    for (GxEntity* entity : database.CurrentBlock()->Entities()) {
        Point2d low(1e300, 1e300), high(-1e300, -1e300);
        entity->GetExtents(low, high);
        FUZZ_CHECK(IsFinite(low) && IsFinite(high), "a traced entity is not in finite numbers");
        FUZZ_CHECK(low.x >= -margin && low.y >= -margin && high.x <= width + margin && high.y <= height + margin,
                   "a traced entity lies far from the raster");
    }
    return 0;
}
