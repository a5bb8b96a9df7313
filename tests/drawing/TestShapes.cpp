/*
 * Defines the class descriptors of both test shapes and registers them.
 */
#include "TestShapes.h"

GX_IMPLEMENT_OBJECT_CLASS(GxTestShape, GxObject)
GX_IMPLEMENT_OBJECT_CLASS(GxTestSquare, GxTestShape)

void RegisterTestShapes()
{
    RegisterObjectClass(&GxTestShape::classDescriptor);
    RegisterObjectClass(&GxTestSquare::classDescriptor);
}
