#pragma once

#include "LandweaveMFCUISDK/HxControlDrawer.h"
#include "LandweaveMFCUISDK/HxIconListModel.h"

#include <sigc++/signal.h>
#include <wx/bitmap.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace LandweaveMFCUISDK
{

/// A custom-drawn vertical list of 48 x 48 icons with white captions on the workspace colour, used as
/// a page selector. It highlights the icon under the pointer and the selected icon, scrolls by whole
/// rows with two small buttons and signals when the selection changes. Its state and hit testing are
/// `HxIconListModel`'s. Window thread only.
class HxIconList : public wxWindow
{
public:
    HxIconList() = default;

    /// Creates the window; answers whether it worked.
    bool Create(wxWindow* parent, long style, const wxRect& rect, wxWindowID id);

    /// Appends an icon showing bitmap resource `bitmapId` of the current resource module; a bitmap
    /// that cannot be found gives an icon without image. Answers its index.
    int AddIcon(unsigned bitmapId, const std::string& caption, bool visible = true);
    /// Inserts an icon with `image` at `index` (negative or past the end: appends); the icon takes
    /// the picture over and `image` is left empty. Answers its index.
    int AddIcon(wxBitmap& image, const std::string& caption, bool visible, int index);
    /// Removes the icon at a valid `index`; answers true. Does not repaint.
    bool RemoveIcon(int index);
    void SelectIcon(int index) { m_Model.SelectIcon(index); }
    int GetSelectedIconIndex() const { return m_Model.GetSelectedIconIndex(); }
    int GetSize() const { return m_Model.GetSize(); }
    int GetTotalHeight() const { return m_Model.GetTotalHeight(); }

    HxIconListModel& GetModel() { return m_Model; }

    /// Emitted when the selection changes through a click and on every `SelectIcon`.
    sigc::signal<void> m_SignalSelectionChanged;

protected:
    void OnPaint(wxPaintEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSize(wxSizeEvent& event);

private:
    void DrawIcon(wxDC& dc, const HxIconListModel::Layout& icon);
    void DrawScrollButtons(wxDC& dc);

    HxIconListModel m_Model;
    std::vector<wxBitmap> m_Images;
    MFCUtils::HxControlDrawer m_Drawer;
};

} // namespace LandweaveMFCUISDK
