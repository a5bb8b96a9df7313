/*
 * Tests the object base class and its class registry against a current drawing database. Objects
 * draw a handle from that database's counter when they are built. Creation by name, kind checks,
 * cloning, copying and saving are each checked against that counter and against the chain of class
 * descriptors. The fixture registers the test shape classes before every test, and Database() is
 * the database that new objects attach to. The one test without the fixture clears both session
 * contexts to see an object made with no database, then puts them back.
 */
#include "CurrentDrawing.h"
#include "TestShapes.h"

#include "drawing/GxObject.h"
#include "drawing/ObjectClassDescriptor.h"
#include "drawing/ProjectArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Registers the test shape classes before each test so that lookups by name and the registry walk
// can find their descriptors. The registry test shows that a repeated registration leaves the
// chain as it was, so doing this for every test adds nothing twice.
class GxObjectTest : public CurrentDrawingTest {
protected:
    GxObjectTest() { RegisterTestShapes(); }
};

// Lets expected archive output be written as a brace list of ints. The cast keeps only the low
// eight bits of each value.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}
}

TEST_F(GxObjectTest, ConstructionTakesTheNextHandleOfTheCurrentDatabase)
{
    // In the fixture's database the counter starts at 1. Each construction, of a base object or a
    // derived one alike, takes the current value and moves the counter on by one.
    EXPECT_EQ(Database().NextHandle().Value(), 1u);
    GxObject first;
    GxTestSquare second;
    EXPECT_EQ(first.Handle().Value(), 1u);
    EXPECT_EQ(second.Handle().Value(), 2u);
    EXPECT_EQ(Database().NextHandle().Value(), 3u);
    EXPECT_EQ(first.Database(), &Database());
    EXPECT_EQ(first.Owner(), nullptr);
}

TEST_F(GxObjectTest, CounterCarriesIntoTheHighWord)
{
    // With the low word at its largest, the next object still takes it, and the counter then
    // carries into the high word instead of wrapping the low word alone back to zero.
    Database().SetNextHandle(ObjectHandle::FromWords(0xFFFFFFFF, 0));
    GxObject last;
    GxObject carried;
    EXPECT_EQ(last.Handle(), ObjectHandle::FromWords(0xFFFFFFFF, 0));
    EXPECT_EQ(carried.Handle(), ObjectHandle::FromWords(0, 1));
}

TEST(GxObject, WithoutCurrentDatabaseGetsNoHandle)
{
    // Both the thread context and the default context are cleared so that no current database can
    // be found through either. The earlier values are kept so they can be restored.
    SessionContext* previousThread = SetThreadSessionContext(nullptr);
    SessionContext* previousDefault = SetDefaultSessionContext(nullptr);
    GxObject orphan;
    EXPECT_TRUE(orphan.Handle().IsNull());
    EXPECT_EQ(orphan.Database(), nullptr);
    // Restored before the test ends so that later tests in the same process get their usual
    // current database back.
    SetDefaultSessionContext(previousDefault);
    SetThreadSessionContext(previousThread);
}

TEST_F(GxObjectTest, CreateObjectByClassName)
{
    // Starting the counter at 41 shows that an object made by name draws its handle from the
    // current database, just like one constructed directly.
    Database().SetNextHandle(ObjectHandle(41));
    std::unique_ptr<GxObject> square = CreateObjectByClassName("GxTestSquare");
    ASSERT_NE(square, nullptr);
    EXPECT_STREQ(square->ClassName(), "GxTestSquare");
    EXPECT_EQ(square->GetClassDescriptor(), &GxTestSquare::classDescriptor);
    EXPECT_EQ(square->Handle().Value(), 41u);

    std::unique_ptr<GxObject> base = CreateObjectByClassName("GxObject");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetClassDescriptor(), &GxObject::classDescriptor);

    // A name must match exactly: a change of case, a trailing space, a shortened name and the
    // empty string all fail.
    const char* unknown[] = {"", "GxNoSuchClass", "gxtestsquare", "GXOBJECT", "GxObject ", "GxTestSquar"};
    for (const char* name : unknown)
        EXPECT_EQ(CreateObjectByClassName(name), nullptr) << "'" << name << "'";
    // The two objects that were created took 41 and 42. Failed lookups make no object and so leave
    // the counter alone.
    EXPECT_EQ(Database().NextHandle().Value(), 43u);  // the two objects made, nothing for the misses
}

TEST_F(GxObjectTest, RegistryChainsMostRecentFirstAndIgnoresDoubleRegistration)
{
    const ObjectClassDescriptor* head = ObjectClassRegistryHead();
    ASSERT_NE(head, nullptr);
    // Registering a descriptor that is already in the chain leaves the head unchanged, so no
    // duplicate link and no cycle is made.
    RegisterObjectClass(&GxTestShape::classDescriptor);  // already registered
    EXPECT_EQ(ObjectClassRegistryHead(), head);
    int seen = 0;
    int steps = 0;
    // The walk is capped at 1000 steps so that a loop in the chain fails the test instead of
    // hanging it. Ending under the cap shows that the chain ends in null.
    for (const ObjectClassDescriptor* d = head; d && steps < 1000; d = d->next, ++steps) {
        if (d == &GxObject::classDescriptor || d == &GxTestShape::classDescriptor
            || d == &GxTestSquare::classDescriptor)
            ++seen;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_LT(steps, 1000);
    // These parent links are what the kind checks below walk: the square sits under the shape, and
    // the base class has no parent.
    EXPECT_EQ(GxTestSquare::classDescriptor.parent, &GxTestShape::classDescriptor);
    EXPECT_EQ(GxObject::classDescriptor.parent, nullptr);
}

TEST(ObjectClassDescriptor, NameIsCutToSixtyThreeCharacters)
{
    const std::string longName(80, 'x');
    const ObjectClassDescriptor descriptor(longName.c_str(), nullptr, nullptr);
    EXPECT_EQ(std::strlen(descriptor.name), 63u);
}

TEST_F(GxObjectTest, IsKindOfFollowsTheParents)
{
    struct Case {
        const GxObject* object;
        const ObjectClassDescriptor* descriptor;
        const char* name;
        bool expected;
    };
    GxObject base;
    GxTestShape shape;
    GxTestSquare square;
    const Case cases[] = {
        {&square, &GxTestSquare::classDescriptor, "GxTestSquare", true},
        {&square, &GxTestShape::classDescriptor, "GxTestShape", true},
        {&square, &GxObject::classDescriptor, "GxObject", true},
        {&shape, &GxTestSquare::classDescriptor, "GxTestSquare", false},
        {&shape, &GxObject::classDescriptor, "GxObject", true},
        {&base, &GxTestShape::classDescriptor, "GxTestShape", false},
        {&square, nullptr, "gxtestshape", false},  // names compare with case
    };
    // Each case is checked by descriptor pointer and by name, so both lookups must follow the same
    // parent chain. The last case has no descriptor and checks only that names compare with case.
    for (const Case& c : cases) {
        if (c.descriptor) {
            EXPECT_EQ(c.object->IsKindOf(c.descriptor), c.expected) << c.object->ClassName() << " / " << c.name;
        }
        EXPECT_EQ(c.object->IsKindOfName(c.name), c.expected) << c.object->ClassName() << " / " << c.name;
    }
}

TEST_F(GxObjectTest, CloneTakesAFreshHandleAndCopiesTheContents)
{
    GxTestSquare source;
    // The source gets handle 5 and is made its own owner, and the counter is set to 9. That way
    // the clone's handle, the clone's owner and the source's handle can each be told apart
    // afterwards.
    source.SetHandle(ObjectHandle(5));
    source.sides = 4;
    source.label = "plate";
    source.size = 12.5;
    source.SetOwner(&source);
    Database().SetNextHandle(ObjectHandle(9));

    // The clone has the source's class, takes handle 9 from the counter (moving it to 10) and
    // copies the fields, but not the owner.
    std::unique_ptr<GxObject> clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Handle().Value(), 9u);
    EXPECT_EQ(Database().NextHandle().Value(), 10u);
    ASSERT_TRUE(clone->IsKindOf(&GxTestSquare::classDescriptor));
    // The static cast is backed by the IsKindOf assert above, which ends the test before a wrong
    // cast can happen.
    const auto& copy = static_cast<const GxTestSquare&>(*clone);
    EXPECT_EQ(copy.sides, 4);
    EXPECT_EQ(copy.label, "plate");
    EXPECT_EQ(copy.size, 12.5);
    EXPECT_EQ(copy.Owner(), nullptr);  // owner and database stay the target's
    EXPECT_EQ(source.Handle().Value(), 5u);
}

TEST_F(GxObjectTest, CopyFromAnotherClassTakesOnlyTheCommonPart)
{
    GxTestShape shape;
    shape.sides = 3;
    shape.label = "triangle";
    GxTestSquare square;
    square.size = 2;
    // The handle and the fields the two classes share are copied. size, which a shape lacks, keeps
    // its value of 2.
    square.CopyFrom(AsPlainObject(shape));  // a shape is not a square: the square's own field stays
    EXPECT_EQ(square.Handle(), shape.Handle());
    EXPECT_EQ(square.sides, 3);
    EXPECT_EQ(square.label, "triangle");
    EXPECT_EQ(square.size, 2);

    GxObject plain;
    GxTestShape target;
    target.sides = 8;
    // From a plain base object only the handle comes across, and the shape's sides stay 8.
    target.CopyFrom(AsPlainObject(plain));
    EXPECT_EQ(target.Handle(), plain.Handle());
    EXPECT_EQ(target.sides, 8);
    EXPECT_EQ(plain.CountObjects(), 1);
}

TEST_F(GxObjectTest, SaveWritesTheHandleAndANullOwner)
{
    GxObject object;
    object.SetHandle(ObjectHandle(0x1234));
    ProjectArchive archive(&Database());
    // Opening memory for writing starts with an empty buffer. That is why the expected bytes of
    // the second save contain nothing from the first.
    archive.OpenMemoryForWriting();
    ASSERT_TRUE(object.Save(archive));
    EXPECT_EQ(archive.Bytes(), Bytes({0x01, 0x12, 0x34, 0xFF}));

    GxObject owner;
    owner.SetHandle(ObjectHandle(1));
    object.SetOwner(&owner);
    archive.OpenMemoryForWriting();
    ASSERT_TRUE(object.Save(archive));
    // The two expected outputs share their leading bytes and differ only where the owner is
    // written: a single byte when there is no owner, and the owner's handle once one is set.
    EXPECT_EQ(archive.Bytes(), Bytes({0x01, 0x12, 0x34, 0x00, 0x01}));
}
