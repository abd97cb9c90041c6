#pragma once

#include "LandweaveLib/HxGeometry.h"

namespace LandweaveLib
{

/// Where core code draws lines in pixels: a pen that moves to a point or draws a line from its
/// current position to a point, with a colour and width of the target's own. The user-interface
/// library adapts it to its drawing contexts.
class HxPolylineTarget
{
public:
    virtual ~HxPolylineTarget();
    virtual void MoveTo(const HxPixelPoint& point) = 0;
    virtual void LineTo(const HxPixelPoint& point) = 0;
};

} // namespace LandweaveLib
