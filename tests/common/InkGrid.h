// Comparing two renderings of one figure that differ in pixel detail (a view on screen and its printed
// page): each becomes a grid of cells holding the share of ink pixels, and two grids are as far apart
// as the mean difference of their cells. A figure without symmetry (an L, a text) is far from its own
// mirror image, so a page printed upside down or mirrored shows at once.
#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

#include <cmath>
#include <functional>
#include <vector>

struct InkGrid {
    int columns = 0;
    int rows = 0;
    std::vector<double> share;  // row by row, top row first
};

inline InkGrid MakeInkGrid(const QImage& image, int columns, int rows, const std::function<bool(QRgb)>& isInk)
{
    InkGrid grid{columns, rows, std::vector<double>(size_t(columns) * rows, 0.0)};
    if (image.isNull() || columns <= 0 || rows <= 0)
        return grid;
    std::vector<int> pixels(grid.share.size(), 0);
    for (int y = 0; y < image.height(); ++y) {
        const int row = std::min(rows - 1, y * rows / image.height());
        for (int x = 0; x < image.width(); ++x) {
            const size_t cell = size_t(row) * columns + std::min(columns - 1, x * columns / image.width());
            ++pixels[cell];
            if (isInk(image.pixel(x, y)))
                grid.share[cell] += 1.0;
        }
    }
    for (size_t i = 0; i < grid.share.size(); ++i)
        grid.share[i] = pixels[i] ? grid.share[i] / pixels[i] : 0.0;
    return grid;
}

// The mean absolute difference of the cells; grids of different shapes are as far apart as can be.
inline double InkDistance(const InkGrid& a, const InkGrid& b)
{
    if (a.columns != b.columns || a.rows != b.rows || a.share.empty())
        return 1.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.share.size(); ++i)
        sum += std::fabs(a.share[i] - b.share[i]);
    return sum / double(a.share.size());
}

// The image turned by quarter turns counter-clockwise, as it looks on the screen.
inline QImage TurnedCounterClockwise(const QImage& image, int quarterTurns)
{
    return quarterTurns % 4 == 0 ? image : image.transformed(QTransform().rotate(-90.0 * (quarterTurns % 4)));
}

// How much closer a rendering is to the expected picture than to that picture's mirror images (upside
// down, left to right): below 1 it is the right way round, and the lower the surer.
struct InkMatch {
    double distance = 1.0;        // to the expected picture
    double mirrorDistance = 1.0;  // to the nearer of its two mirror images
};

// The smallest part of the image that holds all its ink (the whole image when it has none).
inline QImage CroppedToInk(const QImage& image, const std::function<bool(QRgb)>& isInk)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box.isNull() ? image : image.copy(box);
}

// Both pictures are cut to their ink first, so their margins and scales need not agree.
inline InkMatch MatchInk(const QImage& actual, const std::function<bool(QRgb)>& actualInk, const QImage& expected,
                         const std::function<bool(QRgb)>& expectedInk, int columns, int rows)
{
    const InkGrid got = MakeInkGrid(CroppedToInk(actual, actualInk), columns, rows, actualInk);
    const QImage wanted = CroppedToInk(expected, expectedInk);
    InkMatch match;
    match.distance = InkDistance(got, MakeInkGrid(wanted, columns, rows, expectedInk));
    const double upsideDown = InkDistance(got, MakeInkGrid(wanted.mirrored(false, true), columns, rows, expectedInk));
    const double leftRight = InkDistance(got, MakeInkGrid(wanted.mirrored(true, false), columns, rows, expectedInk));
    match.mirrorDistance = std::min(upsideDown, leftRight);
    return match;
}
