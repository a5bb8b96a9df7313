// A figure with no symmetry for the output tests: an L, a rising diagonal, an arc in the first quadrant
// of its centre, a polyline whose widths change from segment to segment, and a text. Sized for the
// text entity's fixed cell height (320 units), inside the window (-100, -100)-(1500, 900).
#pragma once

#include "display/GdiDisplayDevice.h"
#include "display/ViewContext.h"
#include "display/ViewTransform.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxArc.h"
#include "drawing/GxBlock.h"
#include "drawing/GxLine.h"
#include "drawing/GxPolyline.h"
#include "drawing/GxText.h"

#include <QImage>

#include <memory>

struct FigureWindow {
    Point2d lowerLeft{-100, -100};
    Point2d upperRight{1500, 900};
};

// Adds the figure to the model block of the database and draws it into the view's display list.
inline void AddAsymmetricFigure(DrawingDatabase& database)
{
    auto polyline = std::make_unique<GxPolyline>();
    polyline->AddVertex({{800, 100}, 0, 60, 0});
    polyline->AddVertex({{1100, 100}, 0, 20, 60});
    polyline->AddVertex({{1300, 300}, 0, 0, 40});
    GxEntity* entities[] = {
        new GxLine({0, 0}, {1000, 0}),
        new GxLine({0, 0}, {0, 600}),
        new GxLine({100, 100}, {500, 400}),
        new GxArc({900, 500}, 250, 0.1, 1.4),
        polyline.release(),
        new GxText({100, 650}, "FL7"),
    };
    for (GxEntity* entity : entities) {
        database.AssignCurrentLayer(entity);
        database.CurrentBlock()->AddEntity(entity);
        database.RedrawEntity(entity->Handle());
    }
}

// The view of the figure as the screen shows it: 320 x 200 pixels over the figure's window, rendered
// offscreen by the view's own display device. Null when the view has no such device.
inline QImage RenderFigureView(DrawingDatabase& database)
{
    auto* device = dynamic_cast<GdiDisplayDevice*>(database.View().Device());
    if (!device)
        return {};
    const FigureWindow window;
    ViewTransform& transform = database.View().Transform();
    device->Resize(320, 200);
    transform.SetViewport(0, 320, 0, 200);
    transform.ZoomWindow(window.lowerLeft, window.upperRight);
    device->Compose(transform, true, nullptr);
    const QImage* frame = device->FrameBitmap().Image();
    return frame ? frame->copy() : QImage();
}
