/*
 * Keeps a trace's primitives in a doubly linked list that runs through the primitives' own links,
 * and owns them. AddPrimitive, AddHead and Remove link and unlink single primitives: each keeps
 * listed_ exact and bumps listChanges_, so a walk taken earlier can tell the list changed, while
 * count_ moves only when CountPrimitives, RemoveAll or MoveAllFrom set it. CopyFrom, MoveAllFrom
 * and DistributeByWidth move primitives through these, and RemoveAll deletes them in bands across
 * processors.
 */
#include "trace/TraceResult.h"

#include "raster/RowBands.h"
#include "trace/TraceOptions.h"
#include "trace/TracePrimitive.h"
#include "trace/WidthSeries.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <new>

namespace {

// Fewer primitives than this to a band cost more in threads than deleting them saves.
constexpr int32_t kLeastDeletedPerBand = 2048;

// A 600-byte name keeps its first 511 bytes.
constexpr size_t kMaxLayerNameBytes = 511;

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The leading number of the text in the C locale, 0 when there is none.
double LeadingNumber(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes neither leading space nor a '+', so both are skipped; it then reads as much
    // of a number as it can, so "0.5mm" gives 0.5 and "mm" gives 0.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0.0;
    if (std::from_chars(begin, end, value).ec != std::errc())
        return 0.0;
    return value;
}

// Series units per pixel: the factor that turns the resolution into pixels per series unit.
double PixelsPerUnit(int32_t unit, double pixelsPerMetre)
{
    switch (unit) {
    case WidthSeries::kInch: return pixelsPerMetre * 0.0254;
    case WidthSeries::kCentimetre: return pixelsPerMetre / 100.0;
    case WidthSeries::kMillimetre: return pixelsPerMetre / 1000.0;
    default: return pixelsPerMetre;
    }
}

} // namespace

// The colour index is read from the settings when the result is made; later changes to the
// settings do not reach it.
TraceResult::TraceResult() : colourIndex(TraceSettings.c_NormalColorIndex) {}

TraceResult::~TraceResult()
{
    RemoveAll();
}

void TraceResult::RemoveAll()
{
    // Each primitive lets go of its own vertices: tens of thousands of them are deleted on all
    // processors at once.
    std::vector<TracePrimitive*> primitives;
    try {
        primitives.reserve(listed_);
    } catch (const std::bad_alloc&) {
        // No room for the list: one after the other then.
    }
    // When the reserve failed, the primitives are deleted one by one here; first_ is then null, so
    // the gathering below finds nothing and nothing is left for the bands.
    if (primitives.capacity() < listed_) {
        while (TracePrimitive* p = first_) {
            first_ = p->next;
            delete p;
        }
    }
    for (TracePrimitive* p = first_; p; p = p->next)
        primitives.push_back(p);
    const auto count = static_cast<int32_t>(primitives.size());
    const int32_t bands = RowBands::Count(count, 0, kLeastDeletedPerBand);
    RowBands::Run(bands, [&](int32_t band) {
        for (int32_t i = RowBands::Start(band, bands, 0, count); i < RowBands::Start(band + 1, bands, 0, count); ++i)
            delete primitives[static_cast<size_t>(i)];
    });
    first_ = nullptr;
    last_ = nullptr;
    count_ = 0;
    listed_ = 0;
    // Any PolylineWalk taken before sees the change and refuses to hand out its deleted polylines.
    ++listChanges_;
}

bool TraceResult::GetBoundingBox(TraceBox* accumulate, TraceBox& out)
{
    if (!first_)
        return false;
    // Primitives without a box (an emptied polyline) add nothing.
    bool haveBox = false;
    for (TracePrimitive* p = first_; p; p = p->next) {
        TraceBox box;
        if (!p->GetBoundingBox(nullptr, box))
            continue;
        if (haveBox)
            out.Include(box);
        else
            out = box;
        haveBox = true;
    }
    if (accumulate && haveBox)
        accumulate->Include(out);
    return true;
}

bool TraceResult::AddPrimitive(TracePrimitive* primitive)
{
    if (!primitive)
        return false;
    // The primitive must be in no list: its old links are overwritten, not unlinked from their
    // neighbours.
    primitive->owner = this;
    primitive->next = nullptr;
    primitive->prev = last_;
    if (last_)
        last_->next = primitive;
    else
        first_ = primitive;
    last_ = primitive;
    ++listed_;
    ++listChanges_;
    return true;
}

bool TraceResult::AddHead(TracePrimitive* primitive)
{
    if (!primitive)
        return false;
    primitive->owner = this;
    primitive->prev = nullptr;
    primitive->next = first_;
    if (first_)
        first_->prev = primitive;
    else
        last_ = primitive;
    first_ = primitive;
    ++listed_;
    ++listChanges_;
    return true;
}

void TraceResult::Remove(TracePrimitive* primitive)
{
    if (!primitive)
        return;
    // A primitive outside every list (a polyline held by the junction index) is left alone, so
    // removing it twice changes nothing.
    if (!primitive->prev && !primitive->next && primitive != first_)
        return;
    if (primitive->prev)
        primitive->prev->next = primitive->next;
    else
        first_ = primitive->next;
    if (primitive->next)
        primitive->next->prev = primitive->prev;
    else
        last_ = primitive->prev;
    primitive->Unlink();
    --listed_;
    ++listChanges_;
}

uint32_t TraceResult::CountPrimitives()
{
    count_ = listed_;
    return count_;
}

void TraceResult::SetWidthAll(double width)
{
    for (TracePrimitive* p = first_; p; p = p->next)
        p->SetWidth(width);
}

bool TraceResult::CopyFrom(const TraceResult& other)
{
    if (&other == this)
        return true;
    // The attributes are copied before the primitives; nextResult is not copied, so this result
    // keeps its place in its chain.
    layerName_ = other.layerName_;
    flag = other.flag;
    colourIndex = other.colourIndex;
    furtherValue = other.furtherValue;
    RemoveAll();
    for (const TracePrimitive* p = other.first_; p; p = p->next) {
        TracePrimitive* copy = p->Clone();
        if (!copy)
            return false;
        AddPrimitive(copy);
    }
    return true;
}

void TraceResult::SetLayerName(const std::string& name)
{
    // The comparison ignores case, so setting "WALLS" over "walls" keeps the old spelling.
    if (name.empty() || EqualNoCase(name, layerName_))
        return;
    layerName_ = name.substr(0, kMaxLayerNameBytes);
}

void TraceResult::MoveAllFrom(TraceResult& other)
{
    if (&other == this)
        return;
    // Taking from the other's head and appending here keeps the primitives' order.
    while (TracePrimitive* p = other.first_) {
        other.Remove(p);
        AddPrimitive(p);
    }
    other.count_ = 0;
}

bool TraceResult::DistributeByWidth(TraceResult* chain, const WidthSeries& series, double pixelsPerMetre)
{
    // With pixels, or with no resolution, the layer's number is compared with the width as it is.
    const bool scaled = series.Unit != WidthSeries::kPixel && pixelsPerMetre != 0.0;
    const double pixelsPerUnit = PixelsPerUnit(series.Unit, pixelsPerMetre);
    bool allPlaced = true;
    TracePrimitive* p = first_;
    while (p) {
        // Saved first: AddPrimitive clears the primitive's next link when it moves to another
        // result.
        TracePrimitive* next = p->next;
        TraceResult* target = nullptr;
        for (TraceResult* r = chain; r; r = r->nextResult) {
            std::string text = r->layerName_;
            // Only the first underscore becomes a point: "1_2_5" reads as 1.2. With millimetres at
            // 4000 pixels per metre, "0_5" gives 0.5 * 4 = 2 pixels, which takes a primitive of
            // width 2.00005.
            if (const size_t underscore = text.find('_'); underscore != std::string::npos)
                text[underscore] = '.';
            double value = LeadingNumber(text);
            if (scaled)
                value *= pixelsPerUnit;
            if (std::fabs(value - p->GetWidth()) < 0.0001) {
                target = r;
                break;
            }
        }
        // A primitive whose match is this result stays put and still counts as placed.
        if (target && target != this) {
            Remove(p);
            target->AddPrimitive(p);
        } else if (!target) {
            allPlaced = false;
        }
        p = next;
    }
    return allPlaced;
}
