#pragma once

#include "LandweaveLib/HxPolylineTarget.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"

/// Draws a polyline of the core library (a table function's curve) on a canvas with its pen.
class HxCanvasPolylineTarget : public LandweaveLib::HxPolylineTarget
{
public:
    explicit HxCanvasPolylineTarget(HxCanvas& canvas) : m_Canvas(canvas) {}

    void MoveTo(const HxPixelPoint& point) override { m_Canvas.MoveTo(point.x, point.y); }
    void LineTo(const HxPixelPoint& point) override { m_Canvas.LineTo(point.x, point.y); }

private:
    HxCanvas& m_Canvas;
};
