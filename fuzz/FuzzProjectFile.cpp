// Project files (.ksp) from the fuzzer's bytes: loading either refuses the file and leaves a new empty
// drawing, or gives a drawing whose entities all lie in the model block on layers of its list. A loaded
// drawing is exported to DXF, which reads every entity's numbers, and its extents are taken.
#include "FuzzInput.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/DxfExport.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayerList.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile project(".ksp");
    static FuzzScratchFile dxf(".dxf");
    DrawingDatabase database(nullptr);
    const int result = database.LoadProjectFile(project.Write(data, size));
    FUZZ_CHECK(result >= kProjectOk && result <= kProjectBadObjects, "an unknown load result");
    if (result != kProjectOk) {
        FUZZ_CHECK(database.CurrentBlock() && database.CurrentBlock()->Entities().Count() == 0,
                   "a refused file left entities");
        return 0;
    }
    FUZZ_CHECK(database.CurrentBlock() && database.LayerList(), "a loaded drawing without model block or layers");
    for (GxEntity* entity : database.CurrentBlock()->Entities()) {
        FUZZ_CHECK(entity->Block() == database.CurrentBlock(), "an entity of another block");
        FUZZ_CHECK(!entity->Layer() || database.LayerList()->FindByHandle(entity->Layer()->Handle()) == entity->Layer(),
                   "an entity on a layer outside the list");
        Point2d low(1e300, 1e300), high(-1e300, -1e300);
        entity->GetExtents(low, high);
    }
    FUZZ_CHECK(ExportDxf(database, dxf.Path()) == kDxfSaved, "the export of a loaded drawing failed");
    return 0;
}
