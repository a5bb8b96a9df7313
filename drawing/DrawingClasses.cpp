// The list of the program's drawing classes; see ObjectClassDescriptor.h for why it is explicit.
#include "drawing/CCameraArraySim.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxBlockList.h"
#include "drawing/GxCircle.h"
#include "drawing/GxDimension.h"
#include "drawing/GxDimStyle.h"
#include "drawing/GxEntity.h"
#include "drawing/GxImage.h"
#include "drawing/GxImageDef.h"
#include "drawing/GxLayer.h"
#include "drawing/GxLayerList.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyPolygon.h"
#include "drawing/GxPolyline.h"
#include "drawing/GxText.h"
#include "drawing/GxObject.h"
#include "drawing/ObjectClassDescriptor.h"

// Passes the descriptor of each drawing class to RegisterObjectClass, one call per class,
// seventeen in all.
void RegisterDrawingClasses()
{
    // Each descriptor is reached through its class without an object, as a static member, so no
    // instance is needed to register it.
    RegisterObjectClass(&GxObject::classDescriptor);
    RegisterObjectClass(&GxArc::classDescriptor);
    RegisterObjectClass(&GxCircle::classDescriptor);
    RegisterObjectClass(&GxEntity::classDescriptor);
    RegisterObjectClass(&GxImage::classDescriptor);
    RegisterObjectClass(&GxImageDef::classDescriptor);
    RegisterObjectClass(&GxLine::classDescriptor);
    RegisterObjectClass(&GxPolyline::classDescriptor);
    RegisterObjectClass(&GxPolyPolygon::classDescriptor);
    RegisterObjectClass(&GxText::classDescriptor);
    RegisterObjectClass(&GxBlock::classDescriptor);
    RegisterObjectClass(&GxBlockList::classDescriptor);
    RegisterObjectClass(&GxLayer::classDescriptor);
    RegisterObjectClass(&GxLayerList::classDescriptor);
    RegisterObjectClass(&GxDimStyle::classDescriptor);
    RegisterObjectClass(&GxDimension::classDescriptor);
    // The camera-array simulation class is registered in the same way as the Gx classes.
    RegisterObjectClass(&CCameraArraySim::classDescriptor);
}
