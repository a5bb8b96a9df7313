// What the view keeps of each displayed entity that has a layer: its class, layer, colour and two
// spare texts, for the selection queries (all of a layer, all of a colour) and the layer operations.
#pragma once

#include "drawing/ColorRef.h"
#include "drawing/ObjectHandle.h"

#include <cstdint>
#include <string>
#include <string_view>

class EntityDisplayRecord {
public:
    EntityDisplayRecord() = default;
    virtual ~EntityDisplayRecord() = default;
    EntityDisplayRecord(const EntityDisplayRecord&) = delete;
    EntityDisplayRecord& operator=(const EntityDisplayRecord&) = delete;

    void Set(std::string_view className, ObjectHandle handle, std::string_view layerName, ObjectHandle layerHandle,
             int32_t layerStateIndex, COLORREF color, int16_t colorIndex, std::string_view text1,
             std::string_view text2)
    {
        this->className.assign(className);
        this->handle = handle;
        this->layerName.assign(layerName);
        this->layerHandle = layerHandle;
        this->layerStateIndex = layerStateIndex;
        this->color = color;
        this->colorIndex = colorIndex;
        this->text1.assign(text1);
        this->text2.assign(text2);
    }

    std::string className;
    ObjectHandle handle;
    std::string layerName;
    ObjectHandle layerHandle;
    int32_t layerStateIndex = 0;
    COLORREF color = 0xFFFFFF;
    int16_t colorIndex = 256;
    std::string text1;
    std::string text2;
};
