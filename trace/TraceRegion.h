// A filled area found by the outline analysis: its outer boundary and the holes inside it. The
// chains stay in the tracer's chain list; a region only points to them, so regions are not used
// after their tracer is gone.
#pragma once

#include "trace/TraceChain.h"

#include <list>
#include <vector>

struct TraceRegion {
    // Bounding box of the points of the outer chain.
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    TraceChain* outer = nullptr;
    std::vector<TraceChain*> holes; // in the order found
};

using TraceRegionList = std::list<TraceRegion>;
