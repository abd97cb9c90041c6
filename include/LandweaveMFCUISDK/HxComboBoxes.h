#pragma once

#include "LandweaveMFCUISDK/HxRelay.h"

#include <wx/choice.h>
#include <wx/odcombo.h>

class HxCanvas;
class HxEnumParameterInterface;
struct HxPixelRect;

/// A drop-down list of the options of an enumeration parameter: it shows them in the view's order
/// (never sorted), selects the current one, writes the user's choice back through the view and
/// follows changes of the parameter made elsewhere. The parent still receives the selection event.
/// The box owns its view: it deletes the one it replaces and the one it holds at the end. Without a
/// view it is empty and disabled. Window thread only; the view's notification may come on any
/// thread and refreshes the box on the window thread.
class HxEnumComboBox : public wxChoice
{
public:
    explicit HxEnumComboBox(HxEnumParameterInterface* parameter = nullptr);
    ~HxEnumComboBox() override;

    /// Creates the window (sorting is never used); with a view bound it is filled at once, without
    /// one it is disabled.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    /// Binds `parameter` (null: none), deleting the view held before when it is another one.
    void SetParameter(HxEnumParameterInterface* parameter);
    HxEnumParameterInterface* GetParameter() const { return m_Parameter; }

protected:
    /// Refills the list and selects the current option, when the window exists. (Not `Update`, which
    /// is the toolkit's immediate repaint.)
    void UpdateFromParameter();

private:
    void Fill();
    void OnSelectionChanged(wxCommandEvent& event);

    HxEnumParameterInterface* m_Parameter = nullptr;
    LandweaveMFCUISDK::HxRelay m_Relay;
};

/// Draws a pen-style item into `rect`: white, and when `style` is not negative a black line two
/// pixels wide of that style (`HxPenStyle`) at the vertical middle, from 4 pixels in on the left to 4
/// pixels in on the right.
void DrawPenStyleItem(HxCanvas& canvas, const HxPixelRect& rect, long style);

/// An owner-drawn drop-down list whose items show line styles: each item's client data is a pen
/// style (`HxPenStyle`, the Windows PS_SOLID to PS_DASHDOTDOT numbers), set by the owner with the
/// items. Window thread only.
class HxPenStyleComboBox : public wxOwnerDrawnComboBox
{
public:
    using wxOwnerDrawnComboBox::wxOwnerDrawnComboBox;

    /// Appends an item drawn as `style`.
    int AppendStyle(int style);
    /// The style of `item`; -1 for an index that is no item.
    long GetItemStyle(int item) const;

    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
};
