#pragma once

#include "LandweaveMFCUISDK/HxControlDrawer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientEditorModel.h"

#include <wx/event.h>
#include <wx/window.h>

class wxColourPickerCtrl;
class wxColourPickerEvent;

/// Sent to the editor's parent (a command event with the editor's id and the code in `GetInt`)
/// when the editor takes the focus and after a marker's colour changed.
wxDECLARE_EVENT(HX_EVT_GRADIENT_EDITOR, wxCommandEvent);

/// Shows one gradient as a bar with a marker per end colour and per stop. A press in the bar adds a
/// black stop, a stop's marker drags it between its neighbours (snapping to the class positions),
/// its context menu deletes it, and the colour button recolours the selected marker. Paints into an
/// off-screen image shown in one go. Window thread.
class HxGradientEditorCtrl : public wxWindow
{
public:
    /// The colour button's id and the code of the notices to the parent.
    static constexpr int IDC_COLOUR = 1234;
    static constexpr int NotifyCode = 1024;

    HxGradientEditorCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                         int classes);

    void SetGradient(const HxGradient& gradient);
    const HxGradient& GetGradient() const { return m_Model.GetGradient(); }
    const HxGradientEditorModel& GetModel() const { return m_Model; }
    wxColourPickerCtrl* GetColourButton() const { return m_Colour; }

    /// Selects a marker (`HxGradientEditorModel`'s numbers): the colour button shows its colour, or
    /// is disabled without one.
    void SelectMarker(int marker);
    /// Deletes the stop as its context menu does.
    void DeleteStop(int index);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnColour(wxColourPickerEvent& event);
    void Notify();
    void PlaceColourButton();

    HxGradientEditorModel m_Model;
    LandweaveMFCUISDK::MFCUtils::HxControlDrawer m_Drawer;
    wxColourPickerCtrl* m_Colour;
};
