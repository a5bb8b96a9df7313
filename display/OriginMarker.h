// The overlay that shows where a DXF export puts its origin and how far the drawing reaches. Each
// view context owns one and draws it first among the overlays.
//
// This holds the link to the drawing; the drawing of the frame and the axes joins it with the overlay
// itself.
#pragma once

class DisplayDevice;
class DrawingDatabase;
class ViewTransform;

class OriginMarker {
public:
    OriginMarker() = default;
    virtual ~OriginMarker() = default;
    OriginMarker(const OriginMarker&) = delete;
    OriginMarker& operator=(const OriginMarker&) = delete;

    void SetDatabase(DrawingDatabase* database) { database_ = database; }
    DrawingDatabase* Database() const { return database_; }
    void Draw(ViewTransform&, DisplayDevice&) {}

private:
    DrawingDatabase* database_ = nullptr;
};
