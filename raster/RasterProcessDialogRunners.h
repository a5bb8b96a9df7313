// The window behind the raster processing commands' plain dialog (raster/RasterProcessDialogs.h).
#pragma once

#include <cstdint>

class CCommonRasterPage;
class RasterProcess;

// A new page of the template id over the parameters (which must be of the page's class); null for an
// unknown id.
CCommonRasterPage* MakeRasterPage(uint32_t templateId, RasterProcess* process);

// Registers the raster processing dialog with the command dialog factory.
void RegisterRasterProcessDialogs();
