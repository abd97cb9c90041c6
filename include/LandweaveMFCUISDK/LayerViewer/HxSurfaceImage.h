#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <wx/image.h>

class HxDrawingSurface;

/// The pixels of `part` of a surface as a toolkit image, for the clipboard and for windows without
/// a Cairo context. `part` lies inside the surface; call `BeginPixelAccess` on it first. Window
/// thread only.
wxImage HxSurfaceToImage(const HxDrawingSurface& surface, const HxPixelRect& part);
