// The list of the program's drawing classes; see ObjectClassDescriptor.h for why it is explicit.
#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/GxEntity.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxObject.h"
#include "drawing/ObjectClassDescriptor.h"

void RegisterDrawingClasses()
{
    RegisterObjectClass(&GxObject::classDescriptor);
    RegisterObjectClass(&GxEntity::classDescriptor);
    RegisterObjectClass(&GxBlock::classDescriptor);
    RegisterObjectClass(&GxBlockList::classDescriptor);
    RegisterObjectClass(&GxLayer::classDescriptor);
    RegisterObjectClass(&GxLayerList::classDescriptor);
}
