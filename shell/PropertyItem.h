// One row of the property panel: what an entity's FillProperties appends and its SetProperty reads.
//
// The panel shows the value by the row's kind and writes an edited value back into it before it hands
// the row to the entities of the group.
#pragma once

#include "drawing/PropertyValue.h"

#include <cstdint>
#include <string>

// How the panel shows a row's value (and whether it takes edits back when the row is editable).
namespace PropertyKind {
constexpr int32_t kText = 0;
constexpr int32_t kColor = 1;       // a colour row, read through PropertyValue's colour accessors
constexpr int32_t kLayer = 2;       // the layer name
constexpr int32_t kPoint = 3;       // editable: both doubles
constexpr int32_t kInt16 = 4;       // editable, optional range
constexpr int32_t kInt32 = 5;       // editable, optional range
constexpr int32_t kRealG = 6;       // editable, shown with "%g", optional range
constexpr int32_t kReal2 = 7;       // editable, shown with "%.2f", optional range
constexpr int32_t kPlainText = 10;
constexpr int32_t kGroupHeader = 15;  // the row's name is the group title
}

struct PropertyItem {
    // The grid item id of a row that is not shown.
    static constexpr int32_t kNoGridItem = 30000;

    std::string name;
    PropertyValue value;  // group code -1 (no value) when made
    uint8_t editable = 0;
    int32_t kind = PropertyKind::kText;
    int32_t gridItemId = kNoGridItem;
    double minimum = 0.0;  // integer and real rows, when hasRange is set
    double maximum = 0.0;
    uint8_t hasRange = 0;
};
