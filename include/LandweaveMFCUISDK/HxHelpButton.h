#pragma once

#include "LandweaveMFCUISDK/HxHelpText.h"

#include <wx/bitmap.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <map>
#include <string>

namespace LandweaveMFCUISDK::Controls
{

/// A tip in the system's tip colours with the 32 x 32 image 8040 at the top left of its icon area
/// and the text beside it, broken where the text has line breaks. Window thread only.
class HxToolTipWithIcon : public wxPopupWindow
{
public:
    explicit HxToolTipWithIcon(wxWindow* parent);

    static wxSize GetIconSize() { return wxSize(32, 32); }
    /// Shows `text` with its top left at `screenPosition`; it goes by itself after 32767 ms.
    void ShowTip(const std::string& text, const wxPoint& screenPosition);
    void HideTip();
    const std::string& GetText() const { return m_Text; }
    /// Draws the icon at the left and top of `rect`.
    void OnDrawIcon(wxDC& dc, const wxRect& rect);

private:
    void OnPaint(wxPaintEvent& event);

    std::string m_Text;
    wxTimer m_PopDown;
};

/// A 16 x 16 "?" that model user interfaces place beside their fields: while the pointer is over it,
/// a tip shows its help text, given directly or looked up by an id in a help-string file. Window
/// thread only.
class HxHelpButton : public wxWindow
{
public:
    /// The help text itself; a line breaks at the first blank after more than 75 characters.
    explicit HxHelpButton(const std::string& text);
    /// The help text from the string resources.
    explicit HxHelpButton(unsigned textId);
    /// The text of `id` in `helpStringFile` (a relative file lies in the program's folder), read
    /// afresh at every showing.
    HxHelpButton(const std::string& helpStringFile, const std::string& id);

    /// Makes the button at (0, 0), 16 x 16, shown.
    bool Create(wxWindow* parent, wxWindowID id);
    bool Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id);

    /// Whether the texts of help-string files are kept by id as they are read (at first true); for
    /// every button.
    static void SetCacheExternalString(bool cache);
    static bool GetCacheExternalString() { return m_sCacheExternalStrings; }

    /// The text the tip shows now, asked afresh.
    std::string GetTipText();
    HxToolTipWithIcon* GetToolTip() { return m_ToolTip; }
    /// The help-string file as resolved and the id; empty for a text given directly.
    const std::string& GetHelpStringFile() const { return m_HelpStringFile; }
    const std::string& GetHelpStringId() const { return m_HelpStringId; }
    /// Paints the parent's background colour and the help image over it with its alpha.
    void DrawFace(wxDC& dc);

    static constexpr int m_LineLength = 75;

protected:
    void Construct();
    void InsertLineBreaksIntoText();

private:
    void OnPaint(wxPaintEvent& event);
    void OnPointerMove(wxMouseEvent& event);
    void OnDismiss(wxEvent& event);

    HxToolTipWithIcon* m_ToolTip = nullptr;
    std::string m_Text;
    std::string m_HelpStringFile;
    std::string m_HelpStringId;
    std::string m_TipText;
    std::map<std::string, std::string> m_StringCache;
    wxBitmap m_Image;

    static bool m_sCacheExternalStrings;
};

} // namespace LandweaveMFCUISDK::Controls
