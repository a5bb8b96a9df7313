// What the SHX shape interpreter collects while it runs a glyph's shape bytes: open polylines and
// counter-clockwise arcs, in the order the pen drew them, inside one composite per glyph. The
// composite then draws itself into a StrokeBuffer, scaling every coordinate by 100 (a shape that
// climbs by the font's above value reaches y = 100) and turning each arc into 60 chords.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class StrokeBuffer;

// A position of the interpreter, in units of the font's above value; z is always 0.
struct ShapePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class ShapePrimitive {
public:
    enum Type { kArc = 1, kPolyline = 2, kComposite = 3 };

    virtual ~ShapePrimitive() = default;
    virtual int32_t GetType() const = 0;
    virtual void Draw(StrokeBuffer& buffer) const = 0;
};

// Runs counter-clockwise from the first point to the second about the centre; the radius is the
// distance from the centre to the first point. Equal points make a full circle.
class ShapeArc : public ShapePrimitive {
public:
    ShapeArc(const ShapePoint& centre, const ShapePoint& first, const ShapePoint& second)
        : centre_(centre), first_(first), second_(second)
    {
    }
    int32_t GetType() const override { return kArc; }
    // 61 points of the arc, one stroke.
    void Draw(StrokeBuffer& buffer) const override;

    const ShapePoint& Centre() const { return centre_; }
    const ShapePoint& First() const { return first_; }
    const ShapePoint& Second() const { return second_; }

private:
    ShapePoint centre_;
    ShapePoint first_;
    ShapePoint second_;
};

class ShapePolyline : public ShapePrimitive {
public:
    int32_t GetType() const override { return kPolyline; }
    // Its points, one stroke.
    void Draw(StrokeBuffer& buffer) const override;
    virtual void AddPoint(const ShapePoint& point) { points_.push_back(point); }

    const std::vector<ShapePoint>& Points() const { return points_; }

private:
    std::vector<ShapePoint> points_;
};

class ShapeComposite : public ShapePrimitive {
public:
    int32_t GetType() const override { return kComposite; }
    // Marks the buffer as written by a glyph and draws every primitive in order.
    void Draw(StrokeBuffer& buffer) const override;
    void Add(std::unique_ptr<ShapePrimitive> primitive) { primitives_.push_back(std::move(primitive)); }
    // Drops the primitives from that index on.
    void RemoveFrom(int32_t index) { primitives_.erase(primitives_.begin() + index, primitives_.end()); }

    int32_t Count() const { return int32_t(primitives_.size()); }
    const ShapePrimitive& At(int32_t index) const { return *primitives_[size_t(index)]; }

private:
    std::vector<std::unique_ptr<ShapePrimitive>> primitives_;
};
