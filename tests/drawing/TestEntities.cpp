/*
 * Registers the test point entity's class and turns objects into archive bytes, either as full
 * records followed by tables or as only their saved fields.
 */
#include "TestEntities.h"

#include "drawing/DrawingDatabase.h"

#include <gtest/gtest.h>

GX_IMPLEMENT_OBJECT_CLASS(GxTestPointEntity, GxEntity)

void RegisterTestEntities()
{
    RegisterObjectClass(&GxTestPointEntity::classDescriptor);
}

std::vector<uint8_t> WriteRecords(DrawingDatabase& database, std::initializer_list<const GxObject*> objects)
{
    // Records are written against the database, and the archive's tables are appended after them.
    ProjectArchive writer(&database);
    writer.OpenMemoryForWriting();
    for (const GxObject* object : objects)
        EXPECT_TRUE(object->WriteRecord(writer)) << object->ClassName();
    EXPECT_TRUE(writer.WriteTables());
    return writer.Bytes();
}

std::vector<uint8_t> SaveBytes(const GxObject& object)
{
    // No database is needed when only the object's own fields are written.
    ProjectArchive writer(nullptr);
    writer.OpenMemoryForWriting();
    EXPECT_TRUE(object.Save(writer));
    return writer.Bytes();
}

std::vector<uint8_t> ByteList(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}
