/*
 * Manages a Tracer's chains and work rasters. Releasing the chains empties the list before its
 * arenas. Each work copy first frees any earlier work and mask rasters, and frees them again when
 * the copy fails.
 */
#include "trace/Tracer.h"

#include "raster/RasterImage.h"

#include <new>

Tracer::Tracer(RasterImage* source) : source(source) {}

Tracer::~Tracer()
{
    ReleaseChains();
}

void Tracer::ReleaseChains()
{
    chains.clear(); // before the arenas that hold the centre-line chains' points
    chainArena_.Clear();
    bandArenas_.clear();
}

void Tracer::FreeWorkRasters()
{
    work.reset();
    mask.reset();
}

bool Tracer::MakeWorkCopy()
{
    FreeWorkRasters();
    if (!source)
        return false;
    // The nothrow allocation turns a memory shortage into a false answer instead of an exception.
    work.reset(new (std::nothrow) RasterImage());
    if (!work || !work->CopyFrom(source)) {
        FreeWorkRasters();
        return false;
    }
    return true;
}

bool Tracer::MakeEnlargedWorkCopy()
{
    FreeWorkRasters();
    if (!source)
        return false;
    work.reset(new (std::nothrow) RasterImage());
    if (!work || !work->Enlarge2x(source)) {
        FreeWorkRasters();
        return false;
    }
    return true;
}
