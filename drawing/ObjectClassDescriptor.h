// The run-time class registry of the drawing classes.
//
// Each drawing class has one static descriptor: its name (part of the project file format), a factory
// that makes a default object, and its parent class. The project loader creates objects by the class
// names stored in the file, and code tests an object's class with "is kind of".
//
// Adding a drawing class:
//   header:  GX_DECLARE_OBJECT_CLASS(GxLine) inside the class body;
//   .cpp:    GX_IMPLEMENT_OBJECT_CLASS(GxLine, GxEntity);
//   and one RegisterObjectClass line in RegisterDrawingClasses (drawing/DrawingClasses.cpp).
// Registration is an explicit list rather than static registrar objects: a registrar in a static
// library's object file that nothing else references is dropped by the linker, and the loader would
// then fail to create that class. The list references every descriptor, so every class is linked in,
// and it runs once, on the first use of the registry.
#pragma once

#include <memory>
#include <string_view>

class GxObject;

struct ObjectClassDescriptor {
    using Factory = std::unique_ptr<GxObject> (*)();
    static constexpr int kNameSize = 64;

    char name[kNameSize] = {};                      // zero-terminated, at most 63 characters
    Factory factory = nullptr;                      // a new default object, or null
    ObjectClassDescriptor* next = nullptr;          // the descriptor registered before this one
    const ObjectClassDescriptor* parent = nullptr;  // the base class; null for GxObject

    constexpr ObjectClassDescriptor(const char* className, Factory classFactory,
                                    const ObjectClassDescriptor* parentClass)
        : factory(classFactory), parent(parentClass)
    {
        for (int i = 0; i < kNameSize - 1 && className[i] != '\0'; ++i)
            name[i] = className[i];
    }
};

// Makes the descriptor the registry's head (the old head becomes its next); returns it. A descriptor
// that is already registered is left where it is.
ObjectClassDescriptor* RegisterObjectClass(ObjectClassDescriptor* descriptor);
// The most recently registered descriptor; the drawing classes are registered on the first call.
const ObjectClassDescriptor* ObjectClassRegistryHead();
// The first registered class whose name equals `name` exactly (case-sensitive), or null.
const ObjectClassDescriptor* FindObjectClass(std::string_view name);
// A new default object of the first registered class whose name equals `name` exactly (case-sensitive);
// null when no class matches or it has no factory. The object takes the next handle of the current
// database.
std::unique_ptr<GxObject> CreateObjectByClassName(std::string_view name);
// Registers every drawing class of the program (drawing/DrawingClasses.cpp).
void RegisterDrawingClasses();

// Declares the class-identity members of a drawing class (inside its body).
#define GX_DECLARE_OBJECT_CLASS(ClassName)                                    \
public:                                                                       \
    static ObjectClassDescriptor classDescriptor;                             \
    const ObjectClassDescriptor* GetClassDescriptor() const override;         \
    std::unique_ptr<GxObject> Clone() const override;

// Defines them (in the class's .cpp): the descriptor, named after the class, with a factory that uses
// the default constructor, and Clone by the common pattern.
#define GX_IMPLEMENT_OBJECT_CLASS(ClassName, ParentName)                                      \
    constinit ObjectClassDescriptor ClassName::classDescriptor{                               \
        #ClassName, +[]() -> std::unique_ptr<GxObject> { return std::make_unique<ClassName>(); }, \
        &ParentName::classDescriptor};                                                        \
    const ObjectClassDescriptor* ClassName::GetClassDescriptor() const { return &classDescriptor; } \
    std::unique_ptr<GxObject> ClassName::Clone() const { return CloneObject(*this); }
