// Scan files (.ksi) from the fuzzer's bytes: the image definition either refuses the file with a
// message or loads a picture of the size its header gives.
#include "FuzzInput.h"

#include "drawing/GxImageDef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile scan(".ksi");
    GxImageDef definition;
    definition.LoadKsi(scan.Write(data, size), nullptr);
    return 0;
}
