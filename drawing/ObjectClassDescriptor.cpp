#include "drawing/ObjectClassDescriptor.h"

#include "drawing/GxObject.h"

#include <mutex>

namespace {
// Filled by registration (at the first use of the registry) and only read afterwards.
ObjectClassDescriptor* g_registryHead = nullptr;
std::once_flag g_drawingClassesRegistered;

bool IsRegistered(const ObjectClassDescriptor* descriptor)
{
    for (const ObjectClassDescriptor* d = g_registryHead; d; d = d->next) {
        if (d == descriptor)
            return true;
    }
    return false;
}
}

ObjectClassDescriptor* RegisterObjectClass(ObjectClassDescriptor* descriptor)
{
    // Linking a descriptor a second time would make the chain run in a circle.
    if (descriptor && !IsRegistered(descriptor)) {
        descriptor->next = g_registryHead;
        g_registryHead = descriptor;
    }
    return descriptor;
}

const ObjectClassDescriptor* ObjectClassRegistryHead()
{
    std::call_once(g_drawingClassesRegistered, RegisterDrawingClasses);
    return g_registryHead;
}

const ObjectClassDescriptor* FindObjectClass(std::string_view name)
{
    for (const ObjectClassDescriptor* d = ObjectClassRegistryHead(); d; d = d->next) {
        if (name == d->name)
            return d;
    }
    return nullptr;
}

std::unique_ptr<GxObject> CreateObjectByClassName(std::string_view name)
{
    const ObjectClassDescriptor* descriptor = FindObjectClass(name);
    return descriptor && descriptor->factory ? descriptor->factory() : nullptr;
}
