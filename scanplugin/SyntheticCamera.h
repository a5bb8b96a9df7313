// A camera that films a picture of the machine table: each frame is the view of the table around the
// camera's position, at the camera's scale and angle. It stands in for a real camera in the host
// simulator and in tests, so a whole scan can run without hardware.
//
// Geometry: the table picture's lower-left corner is table point (0, 0), x right, y up, in table
// units. The camera's picture is turned by `angle` against the machine axes in the sense the
// calibration measures: a machine move in direction phi moves the camera's view in picture direction
// phi + angle.
#pragma once

#include "drawing/Point2d.h"
#include "scanplugin/CameraSource.h"

#include <QImage>

#include <functional>
#include <mutex>
#include <string>

struct SyntheticCameraRig {
    QImage table;                     // the table picture
    double tablePixelsPerUnit = 10.0;  // table picture pixels per table unit
    double scale = 0.1;               // table units per camera pixel
    double angle = 0.0;               // radians
    int width = 640;                  // camera frame size in pixels
    int height = 480;
    std::function<Point2d()> position;  // the camera's centre on the table, in table units
    uint8_t outside = 128;            // grey seen beyond the table's edges
};

class SyntheticCamera : public CameraSource {
public:
    explicit SyntheticCamera(SyntheticCameraRig rig);

    // Reads a rig from "key=value;..." text: table=<picture file>, ppu=<table pixels per unit>,
    // scale=<units per camera pixel>, angle=<degrees>, size=<width>x<height>. Without a table
    // file a test table of 400 x 300 units is drawn. False, with a message, for a bad text.
    static bool ParseRig(const std::string& text, SyntheticCameraRig& rig, std::string& error);
    // A table picture of the given size in units: a 10-unit grid with coordinates, circles and
    // squares, so every part of the table looks different.
    static QImage MakeTestTable(double widthUnits, double heightUnits, double pixelsPerUnit);

    bool Connect(std::string& error) override;
    void Disconnect() override;
    CameraCapabilities GetCapabilities() const override { return {}; }
    VideoFormat GetVideoFormat() const override;
    bool StartPreview(std::string& error) override;
    void StopPreview() override;
    FrameResult ReadFrame(uint8_t* buffer, size_t capacity, size_t& bytesUsed, std::string& error) override;

    // Renders the view with the camera centred at `centre` into a bottom-up BGR frame of the
    // format's size.
    void Render(const Point2d& centre, uint8_t* frame) const;
    // The table picture's colour at a table point (the grey `outside` beyond it), as B, G, R.
    void SampleTable(double x, double y, uint8_t bgr[3]) const;

private:
    SyntheticCameraRig rig_;
    QImage table_;  // the table in 32-bit form for fast reads
    bool connected_ = false;
    bool previewing_ = false;
};
