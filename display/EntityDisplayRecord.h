// What the view keeps of each displayed entity that has a layer: its class, layer, colour and two
// spare texts, for the selection queries (all of a layer, all of a colour) and the layer operations.
//
// A view holds one record per entity, a million of them in a large drawing, and they share a handful
// of class and layer names: the names are kept once in the view's RecordNameTable, and a record points
// at its set of names. The names outlive every record that points at them.
#pragma once

#include "display/RecordNameTable.h"
#include "drawing/ColorRef.h"
#include "drawing/ObjectHandle.h"

#include <cstdint>
#include <string>

class EntityDisplayRecord {
public:
    EntityDisplayRecord() = default;
    EntityDisplayRecord(const EntityDisplayRecord&) = delete;
    EntityDisplayRecord& operator=(const EntityDisplayRecord&) = delete;

    // `names`: from the view's name table.
    void Set(const RecordNames* names, ObjectHandle handle, ObjectHandle layerHandle, int32_t layerStateIndex,
             COLORREF color, int16_t colorIndex)
    {
        names_ = names;
        this->handle = handle;
        this->layerHandle = layerHandle;
        this->layerStateIndex = layerStateIndex;
        this->color = color;
        this->colorIndex = colorIndex;
    }

    const std::string& ClassName() const { return names_->className; }
    const std::string& LayerName() const { return names_->layerName; }
    const std::string& Text1() const { return names_->text1; }
    const std::string& Text2() const { return names_->text2; }

    ObjectHandle handle;
    ObjectHandle layerHandle;
    int32_t layerStateIndex = 0;
    COLORREF color = 0xFFFFFF;
    int16_t colorIndex = 256;

private:
    const RecordNames* names_ = &RecordNameTable::NoNames();
};
