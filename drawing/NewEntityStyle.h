// The colour and line width that the drawing commands give each entity they add, as the preferences'
// drawing properties last set them.
//
// One style serves the whole run of the program, as the preferences keep their values from drawing to
// drawing. The preferences set it on the GUI thread; commands read it on the command thread, so every
// access takes the lock.
#pragma once

#include "drawing/GxEntity.h"

#include <cstdint>

struct NewEntityStyle {
    int16_t colorIndex = GxEntity::kColorByLayer;
    double lineWidth = 0.0;  // in drawing units; 0 draws a thin line

    static NewEntityStyle Current();
    static void SetCurrent(const NewEntityStyle& style);
    // Gives the entity the current colour index and line width.
    static void Apply(GxEntity& entity);
};
