// Thinning of the ink areas of a 1-bit raster to skeletons one pixel wide, in two steps that work
// on the raster in place:
// 1. ThinFirstStep: Zhang-Suen parallel thinning with its two sub-iterations, repeated until a
//    pass removes nothing. Rows are taken in the bitmap's storage order (bottom row first, so the
//    "north" neighbour of the published method is the row below on the screen); after the first
//    pass only rows next to rows changed by the pass before are examined.
// 2. ThinSecondStep: a sequential clean-up in raster order that removes every pixel whose 3 x 3
//    neighbour code is deletable, until a pass removes nothing; it leaves an 8-connected skeleton
//    without the redundant corner pixels of the first step. The outermost rows and columns stay.
//
// Both steps accept a null sink (no progress, no cancelling). A cancel posts
// WM_CAD_PROCESS_RESULT with code 10 and leaves the raster partly thinned.
#pragma once

#include "trace/PackedBitmap.h"

#include <cstdint>

class RasterImage;
class ProgressSink;

// How the steps split a pass among threads: at most `threads` bands of rows (0: one per processor)
// of at least `minRows` rows each. The result is the same whatever the split.
struct ThinningSplit {
    int32_t threads = 0;
    int32_t minRows = 256;
    // False: portable code even on a processor with a popcount instruction or 256-bit vectors.
    bool cpuPopcount = true;
};

// The packed bitmaps the steps work in. A caller that runs both steps hands the same one to each,
// so that the second works in the blocks the first has touched (see PackedBitmap::Load); without
// one, each step has blocks of its own.
struct ThinningMemory {
    PackedBitmap bitmap;
    PackedBitmap before; // the second step's copy of the bitmap as a pass found it
};

// Before the first step: a line at 45 degrees whose rows each hold the same even number of ink
// pixels (three rows or more, up to 24 pixels, each row's run a pixel on from the one before) and
// that ends free at either end gives up one pixel of each row but its first and last. Zhang-Suen
// thinning takes such a staircase off from its free end a row at a time, pass after pass, until
// nothing of the line is left: a line 1 to 16 pixels wide at 45 degrees can draw so, depending on
// where it lies between the pixels. With odd rows it keeps its length. A staircase between other
// strokes keeps its rows, which the thinning thins as before, and other strokes have rows of
// other lengths. Returns the number of pixels removed.
int64_t ThinEvenDiagonals(RasterImage* raster);

// True when the step ran to the end; false on a cancel or when its working storage cannot be
// allocated (the latter also posts code 2).
bool ThinFirstStep(RasterImage* raster, ProgressSink* progress);
bool ThinFirstStep(RasterImage* raster, ProgressSink* progress, const ThinningSplit& split,
                   ThinningMemory* memory = nullptr);
// Sets the raster's thinned flag on success; false on a cancel or when its storage cannot be
// allocated.
bool ThinSecondStep(RasterImage* raster, ProgressSink* progress);
bool ThinSecondStep(RasterImage* raster, ProgressSink* progress, const ThinningSplit& split,
                    ThinningMemory* memory = nullptr);

// The neighbours N1 ... N8 of a pixel P (each 0 or 1) in the first step's order: below,
// below-right, right, above-right, above, above-left, left, below-left on the screen.
// True when the ink pixel P is removed by the sub-iteration of that number (1 or 2).
bool ZhangSuenRemovable(const uint8_t n[8], int subIteration);
// N1 * N3 * N5 = 0 and N3 * N5 * N7 = 0.
bool ZhangSuenCondition1(const uint8_t n[8]);
// N1 * N3 * N7 = 0 and N1 * N5 * N7 = 0.
bool ZhangSuenCondition2(const uint8_t n[8]);

// Clears out[0 .. width - 1], writes 1 for every ink pixel of the packed row (most significant bit
// first) and lists in runStarts, in increasing x, every ink pixel whose left neighbour is white or
// absent. Returns the number of runs. Whole 32-bit words of white pixels are skipped.
int32_t UnpackRowWithRuns(uint8_t* out, int32_t width, const uint8_t* packedRow, int32_t* runStarts);

// The second step's table: true for the 107 neighbour codes whose pixel is removed.
bool IsDeletableSkeletonCode(uint8_t code);
