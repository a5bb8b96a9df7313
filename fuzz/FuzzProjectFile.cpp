// Project files (.ksp) from the fuzzer's bytes: loading either refuses the file and leaves a new empty
// drawing, or gives a drawing (whole, or without its damaged records) whose entities all lie in the
// model block on layers of its list. A loaded drawing is exported to DXF, which reads every entity's
// numbers, and its extents are taken. It is then saved and opened again: what the program loaded it
// must save, and the saved file must give the same entities back, record for record.
#include "FuzzInput.h"

#include "drawing/DrawingDatabase.h"
#include "drawing/DxfExport.h"
#include "drawing/GxBlock.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayerList.h"
#include "drawing/ProjectArchive.h"

#include <QCoreApplication>

#include <vector>

namespace {

// The entity's record as the project file holds it.
std::vector<uint8_t> RecordBytes(const GxEntity& entity)
{
    ProjectArchive archive(nullptr);
    archive.OpenMemoryForWriting();
    FUZZ_CHECK(entity.WriteRecord(archive), "a loaded entity's record cannot be written");
    return archive.Bytes();
}

void CheckSavedAndReopened(DrawingDatabase& loaded, FuzzScratchFile& saved)
{
    FUZZ_CHECK(loaded.SaveProjectFile(saved.Path()) == kProjectOk, "a loaded drawing does not save");
    DrawingDatabase reopened(nullptr);
    FUZZ_CHECK(reopened.LoadProjectFile(saved.Path()) == kProjectOk, "a saved drawing does not open whole");
    const EntityArray& before = loaded.CurrentBlock()->Entities();
    const EntityArray& after = reopened.CurrentBlock()->Entities();
    FUZZ_CHECK(before.Count() == after.Count(), "the reopened drawing has another number of entities");
    for (int32_t i = 0; i < before.Count(); ++i) {
        FUZZ_CHECK(before.At(i)->Handle() == after.At(i)->Handle(), "the reopened drawing has other entities");
        FUZZ_CHECK(RecordBytes(*before.At(i)) == RecordBytes(*after.At(i)), "a reopened entity differs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratchFile project(".ksp");
    static FuzzScratchFile dxf(".dxf");
    static FuzzScratchFile saved("-saved.ksp");
    DrawingDatabase database(nullptr);
    const int result = database.LoadProjectFile(project.Write(data, size));
    FUZZ_CHECK(result >= kProjectOk && result <= kProjectPartial, "an unknown load result");
    if (result != kProjectOk && result != kProjectPartial) {
        FUZZ_CHECK(database.CurrentBlock() && database.CurrentBlock()->Entities().Count() == 0,
                   "a refused file left entities");
        return 0;
    }
    FUZZ_CHECK(result == kProjectOk || (!database.HasFile() && database.IsModified()),
               "a drawing loaded without its damaged records is tied to the file");
    FUZZ_CHECK(database.CurrentBlock() && database.LayerList(), "a loaded drawing without model block or layers");
    for (GxEntity* entity : database.CurrentBlock()->Entities()) {
        FUZZ_CHECK(entity->Block() == database.CurrentBlock(), "an entity of another block");
        FUZZ_CHECK(!entity->Layer() || database.LayerList()->FindByHandle(entity->Layer()->Handle()) == entity->Layer(),
                   "an entity on a layer outside the list");
        Point2d low(1e300, 1e300), high(-1e300, -1e300);
        entity->GetExtents(low, high);
    }
    FUZZ_CHECK(ExportDxf(database, dxf.Path()) == kDxfSaved, "the export of a loaded drawing failed");
    CheckSavedAndReopened(database, saved);
    return 0;
}
