// The list of the program's drawing classes; see ObjectClassDescriptor.h for why it is explicit.
#include "drawing/GxObject.h"
#include "drawing/ObjectClassDescriptor.h"

void RegisterDrawingClasses()
{
    RegisterObjectClass(&GxObject::classDescriptor);
}
