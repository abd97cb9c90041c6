#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <sigc++/trackable.h>

#include <wx/window.h>

#include <string>
#include <vector>

class wxBitmap;

/// The view of a layer window as the window's bars, panels and factories use it: zooming, redrawing,
/// area updates, the message text shown instead of the map, and the picture below it. Window thread
/// only.
class HxLayerViewBase : public wxWindow, public sigc::trackable
{
public:
    HxLayerViewBase() = default;
    HxLayerViewBase(wxWindow* parent, wxWindowID id, long style);
    ~HxLayerViewBase() override;

    virtual void ZoomToWorldRect(const HxWorldRect& rect) = 0;
    /// Shows the world under the pixel rectangle (corners in any order).
    virtual void ZoomToPixelRect(int left, int top, int right, int bottom) = 0;
    /// 0 zooms in and 1 out about (x, y) (the centre when either is negative); 4 fits the full
    /// extent; other modes do nothing.
    virtual void Zoom(int mode, int x, int y) = 0;
    virtual void Redraw() = 0;
    virtual void UpdateArea(const HxWorldRect& rect, bool moreFollow) = 0;
    virtual std::vector<HxWorldRect>* GetPendingAreas() = 0;
    virtual void CopyToClipboard() {}
    virtual void SetZoomStep(float /*step*/) {}
    virtual void SetFitExtent(const HxWorldRect& /*extent*/) {}
    /// While the text is not empty the view shows it instead of the map.
    virtual void SetMessageText(const std::string& text) = 0;
    virtual std::string GetMessageText() const = 0;
    /// A picture shown below the message text; the view keeps its own copy.
    virtual void SetPicture(const wxBitmap& picture) = 0;
};
