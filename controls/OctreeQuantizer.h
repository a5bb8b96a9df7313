// The octree colour quantiser: at most a given number of representative colours of a bitmap.
//
// Every pixel colour, in storage order (rows from the first stored row, each from left to right), is
// sorted into an octree as deep as the colour bits; whenever the tree holds more leaves than colours
// are allowed, the most recently made branch of the deepest level that has one is merged into a leaf.
// The palette lists the leaves depth first, children in index order, each the truncated average of
// its pixels. No shared state; any thread.
#pragma once

#include "controls/DibFunctions.h"

#include <cstdint>

// The palette of at most maxColors colours; empty for colour bits above 8, a maximum of 0, or a
// bitmap that is not a whole DIB.
DibPalette QuantizeDib(const uint8_t* dib, uint32_t maxColors, uint32_t colorBits);
DibPalette QuantizeDibHandle(const DibBlock& dib, uint32_t maxColors, uint32_t colorBits);
DibPalette OctreeQuantize(const DibSection& section, uint32_t maxColors, uint32_t colorBits);
