#pragma once

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxGeometry.h"

#include <string>
#include <vector>

namespace LandweaveMFCUISDK
{

/// A width and a height in pixels.
struct HxDialogSize
{
    int width = 0;
    int height = 0;
    bool operator==(const HxDialogSize& other) const
    {
        return width == other.width && height == other.height;
    }
};

/// The texts and the layout arithmetic of the error dialog, without its window.
class HxErrorMessagePresenter
{
public:
    /// The message control's width and height never exceed this.
    static constexpr int MaximumMessageExtent = 500;
    /// Lines wider than this are taken to wrap.
    static constexpr int WrapWidth = 600;

    explicit HxErrorMessagePresenter(const HxException& exception);

    /// The message's lines without the empty ones (a line's closing CR is no content).
    const std::vector<std::string>& GetLines() const { return m_Lines; }
    /// The lines joined with CR LF.
    std::string GetMessageText() const;
    /// Library, code, file, line and the message lines, as the details box shows them.
    std::string GetDetailsText() const;

    static std::vector<std::string> MessageLines(const std::string& message);

    /// The size of the message control for lines of the given extents: the widest line (each counting
    /// at most `WrapWidth`) and the sum of each line's height times its wrapped line count, both
    /// capped at `MaximumMessageExtent`.
    static HxDialogSize MessageSize(const std::vector<HxDialogSize>& lineExtents);

    /// "More >>" while the details are hidden, "<< Less" while shown.
    static const char* ToggleLabel(bool detailsShown);

    /// Where the controls go, in client pixels, and the client size that holds them.
    struct Layout
    {
        HxPixelRect icon;
        HxPixelRect message;
        HxPixelRect toggle;
        HxPixelRect details;
        HxPixelRect ok;
        HxDialogSize client;
    };
    /// Icon and message on one row, the toggle button below at the right; with the details shown,
    /// the details box below that, as wide as the content, and the OK button centred below it; with
    /// them hidden, the OK button centred on the toggle's row.
    static Layout Arrange(HxDialogSize icon, HxDialogSize message, HxDialogSize toggle, HxDialogSize details,
                          HxDialogSize ok, bool detailsShown);

private:
    HxException m_Exception;
    std::vector<std::string> m_Lines;
};

/// The texts and sizes of the standard about box, without its window.
class HxAboutBoxPresenter
{
public:
    /// The client width without a header picture, and the height beside the pictures.
    static constexpr int DefaultWidth = 400;
    static constexpr int TextHeight = 250;

    void SetVersion(const std::string& version) { m_Version = version; }
    void SetApplicationName(const std::string& name) { m_ApplicationName = name; }
    void SetInfoText(const std::string& text) { m_InfoText = text; }
    void SetHeaderGraphicResourceID(unsigned id) { m_HeaderGraphic = id; }
    void SetProjectPartnerGraphicResourceID(unsigned id) { m_PartnerGraphic = id; }

    const std::string& GetVersion() const { return m_Version; }
    const std::string& GetApplicationName() const { return m_ApplicationName; }
    const std::string& GetInfoText() const { return m_InfoText; }
    unsigned GetHeaderGraphicResourceID() const { return m_HeaderGraphic; }
    unsigned GetProjectPartnerGraphicResourceID() const { return m_PartnerGraphic; }

    /// "About " and the application name.
    std::string GetCaption() const;
    /// The application name, " version ", the version.
    std::string GetVersionLine() const;

    /// The client size for a header picture of `header` (none: width and height 0) and a partner
    /// picture `partnerHeight` high: the header's width (400 without one) and the pictures' heights
    /// plus 250.
    static HxDialogSize ClientSize(HxDialogSize header, int partnerHeight);

private:
    std::string m_Version = "unknown";
    std::string m_ApplicationName = "Default Landweave application";
    std::string m_InfoText = "This is a standard Landweave 'About' dialog.";
    unsigned m_HeaderGraphic = 0;
    unsigned m_PartnerGraphic = 0;
};

/// Where the wait dialog goes: centred over the main window `main`, each offset from its top-left
/// corner taken as 0 when it is below 1 (a dialog larger than the main window keeps to its corner).
HxPixelPoint WaitDialogPosition(const HxPixelRect& main, HxDialogSize dialog);

} // namespace LandweaveMFCUISDK
