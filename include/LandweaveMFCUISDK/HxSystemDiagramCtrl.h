#pragma once

#include "LandweaveMFCUISDK/HxSystemDiagramModel.h"

#include <wx/window.h>

class wxBitmap;
class wxImage;

namespace LandweaveMFCUISDK::Controls
{

/// A picture of a model's system diagram whose rectangular areas, one per model block, can be
/// clicked; the area under the pointer is shown inverted. The background is drawn scaled by the
/// scaling factor, blended over the window by its per-pixel alpha when it has one; the window takes
/// the background's scaled size after it has been painted. Window thread only.
class HxSystemDiagramCtrl : public wxWindow
{
public:
    using MBBArea = HxSystemDiagramModel::MBBArea;

    HxSystemDiagramCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    HxSystemDiagramCtrl(const HxSystemDiagramCtrl&) = delete;
    HxSystemDiagramCtrl& operator=(const HxSystemDiagramCtrl&) = delete;

    /// The caller keeps the bitmap alive while the control shows it; a bitmap is shown in preference
    /// to an image.
    void SetBackgroundBitmap(const wxBitmap* bitmap);
    /// The caller keeps the image alive while the control shows it.
    void SetBackgroundImage(const wxImage* image);
    void SetScalingFactor(double factor) { m_Model.SetScalingFactor(factor); }
    double GetScalingFactor() const { return m_Model.GetScalingFactor(); }
    void SetHasAlpha(bool hasAlpha) { m_HasAlpha = hasAlpha; }

    MBBArea* AddHotArea() { return m_Model.AddHotArea(); }
    MBBArea* AddHotArea(const wxString& name, int left, int top, int right, int bottom,
                        const sigc::slot<void>& onClick)
    {
        return m_Model.AddHotArea(name.utf8_string(), left, top, right, bottom, onClick);
    }
    /// The background's scaled size; 0 × 0 without one.
    wxSize GetOptimalSize() const;
    const HxSystemDiagramModel& GetModel() const { return m_Model; }

    /// The pointer's moves and clicks, as the window's mouse events give them.
    void MouseMovedTo(const wxPoint& point);
    void ClickedAt(const wxPoint& point);

private:
    void OnPaint(wxPaintEvent& event);
    void UpdateBackgroundSize();

    HxSystemDiagramModel m_Model;
    const wxBitmap* m_Bitmap = nullptr;
    const wxImage* m_Image = nullptr;
    bool m_HasAlpha = true;
};

} // namespace LandweaveMFCUISDK::Controls
