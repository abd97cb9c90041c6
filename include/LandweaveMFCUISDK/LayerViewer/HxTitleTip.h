#pragma once

#include <wx/font.h>
#include <wx/popupwin.h>

#include <string>

/// The information tip of a layer view: a borderless popup with lines of text, kept inside its
/// parent's client area and shown without taking the focus. Window thread only.
class HxTitleTip : public wxPopupWindow
{
public:
    explicit HxTitleTip(wxWindow* parent);
    ~HxTitleTip() override;

    /// Shows the text (lines end at "\n") with its top-left corner near the screen point (x, y),
    /// moved into the parent's client area where it would stick out.
    void ShowText(const std::string& text, int x, int y);
    const std::string& GetText() const { return m_Text; }

private:
    void OnPaint(wxPaintEvent& event);

    wxWindow* m_Parent;
    std::string m_Text;
    wxFont m_Font;
};
