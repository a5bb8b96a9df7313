// The vector primitives of one trace, held between the conversion of the traced chains and their
// output into the drawing. The primitives form a doubly linked list through their own next and
// previous links; the result owns them and deletes them through their virtual destructor.
#pragma once

#include "trace/TraceBox.h"

#include <cstdint>
#include <string>

class TracePrimitive;
class WidthSeries;

class TraceResult {
public:
    // Empty, on layer "0", with the normal colour index of the live settings.
    TraceResult();
    virtual ~TraceResult();
    TraceResult(const TraceResult&) = delete;
    TraceResult& operator=(const TraceResult&) = delete;

    // Deletes every primitive in list order; the count becomes 0.
    virtual void RemoveAll();
    // False without primitives. Otherwise `out` is the box of all primitives, and `accumulate`
    // (when given) is widened to include it.
    virtual bool GetBoundingBox(TraceBox* accumulate, TraceBox& out);

    // Takes ownership of the primitive, at the end or at the front; false for none.
    bool AddPrimitive(TracePrimitive* primitive);
    bool AddHead(TracePrimitive* primitive);
    // Unlinks the primitive without deleting it; the caller owns it afterwards. A primitive that is
    // in no list (both links clear and neither first nor last) is left alone.
    void Remove(TracePrimitive* primitive);
    // Counts the list, stores the count and returns it.
    uint32_t CountPrimitives();
    void SetWidthAll(double width);

    // Copies the layer name, flag, colour index and further value, and replaces the primitives by
    // clones of the other's. False when a clone could not be made (the copies made so far stay).
    bool CopyFrom(const TraceResult& other);
    // Ignored when empty or equal to the current name without regard to case; longer names are cut
    // to the 511 bytes the name holds.
    void SetLayerName(const std::string& name);
    // Moves all of the other's primitives to the end of this list.
    void MoveAllFrom(TraceResult& other);
    // Moves each primitive to the first result of the chain (linked through nextResult) whose layer
    // name, read as a width ("0_5" is 0.5 series units), matches its width within 0.0001.
    // pixelsPerMetre is the raster's resolution. True when every primitive found a result.
    bool DistributeByWidth(TraceResult* chain, const WidthSeries& series, double pixelsPerMetre);

    TracePrimitive* First() const { return first_; }
    TracePrimitive* Last() const { return last_; }
    const std::string& LayerName() const { return layerName_; }
    uint32_t StoredCount() const { return count_; }

    uint8_t flag = 1;
    int16_t colourIndex;
    int32_t furtherValue = 0;
    TraceResult* nextResult = nullptr;

private:
    TracePrimitive* first_ = nullptr;
    TracePrimitive* last_ = nullptr;
    std::string layerName_ = "0";
    uint32_t count_ = 0;
};
