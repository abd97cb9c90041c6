#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"

#include "LandweaveLib/HxGeometry.h"

#include <sigc++/trackable.h>

#include <string>

class wxWindow;

namespace HxLayerViewer::HxMFCUtilities
{

/// Turns what a layer reports about the point under the mouse into a line of status text. This
/// plain controller shows the text as the label of a window of its own; without a window it shows
/// nothing. Window thread only.
class HxStatusBarController : public sigc::trackable
{
public:
    HxStatusBarController() = default;
    explicit HxStatusBarController(wxWindow* window) : m_Window(window) {}
    virtual ~HxStatusBarController();

    virtual void ClearStatusBar();
    /// Shows `text` (UTF-8).
    virtual void SetText(std::string text);

    void SetWindow(wxWindow* window) { m_Window = window; }
    wxWindow* GetWindow() const { return m_Window; }

protected:
    wxWindow* m_Window = nullptr;
};

} // namespace HxLayerViewer::HxMFCUtilities

/// The status-bar controller of the model user interface: sends the texts to the host program's
/// status bar through `HxPostLandweaveMessage` (dropped while no main window is registered).
class HxLandweaveStatusbarController : public HxLayerViewer::HxMFCUtilities::HxStatusBarController
{
public:
    /// "Cell row,column (value text)" in the second pane.
    void SetStatusStatusBarTextFromCellInfo(HxGridLayer::HxCellInfo cellInfo);
    /// "(first, second): text" in the second pane.
    void SetStatusStatusBarTextFromRasterMapLayer(unsigned first, unsigned second, std::string text);
    /// "X: x, Y: y" with two decimals each, in the second pane.
    void SetStatusStatusBarTextFromWorldPoint(HxWorldPoint point);
    /// Empties the second pane only.
    void ClearStatusBar() override;
    /// `text` unchanged in the message pane.
    void SetText(std::string text) override;
};
