#pragma once

class wxDC;
class wxRect;
class wxRendererNative;
class wxWindow;

namespace LandweaveMFCUISDK::MFCUtils
{

/// Paints the look of standard controls (push buttons, radio buttons, a combo box's drop-down
/// button) into any device context, for the library's owner-drawn controls. In the themed mode it
/// draws with the toolkit's native renderer, otherwise with its generic one. The toolkit always has
/// a native look, so themes count as active. The window whose look is used may be null; with no
/// window at all (none given and no top window) nothing is drawn. Window thread only.
class HxControlDrawer
{
public:
    enum EDrawMode : int
    {
        Classic = 0,
        /// Draws with the native look; every user in the system passes this mode.
        Themed = 1
    };

    /// Any mode other than `Themed` draws classic controls.
    explicit HxControlDrawer(EDrawMode mode = Themed);
    /// Draws through `native` in the themed mode and through `generic` otherwise; neither is owned.
    HxControlDrawer(EDrawMode mode, wxRendererNative& native, wxRendererNative& generic);

    /// A push button, normal, pressed and disabled.
    void DrawButtonDefault(wxWindow* window, wxDC& dc, const wxRect& rect) const;
    void DrawButtonPushed(wxWindow* window, wxDC& dc, const wxRect& rect) const;
    void DrawButtonDisabled(wxWindow* window, wxDC& dc, const wxRect& rect) const;
    /// A radio button: unchecked; checked (the classic look shows it pressed); checked and disabled
    /// (the classic look shows it disabled only).
    void DrawRadioButtonDefault(wxWindow* window, wxDC& dc, const wxRect& rect) const;
    void DrawRadioButtonSelected(wxWindow* window, wxDC& dc, const wxRect& rect) const;
    void DrawRadioButtonDisabled(wxWindow* window, wxDC& dc, const wxRect& rect) const;
    /// A combo box's drop-down button.
    void DrawScrollComboboxDefault(wxWindow* window, wxDC& dc, const wxRect& rect) const;

    EDrawMode GetMode() const { return m_Mode; }
    bool AreThemesActive() const { return m_ThemesActive; }

private:
    bool DrawsThemed() const { return m_Mode == Themed && m_ThemesActive; }
    wxRendererNative& Renderer() const;
    /// The renderers read the window's colours; a null one is replaced by the program's top window,
    /// and without any window nothing is drawn.
    static wxWindow* WindowFor(wxWindow* window);

    EDrawMode m_Mode;
    bool m_ThemesActive = true;
    wxRendererNative* m_Native;
    wxRendererNative* m_Generic;
};

} // namespace LandweaveMFCUISDK::MFCUtils
