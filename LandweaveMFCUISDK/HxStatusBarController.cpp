/*
 * Puts texts into the status bar in two ways. HxStatusBarController sets the label of a window it
 * is given and does nothing without one. HxLandweaveStatusbarController formats cells, raster
 * positions and world points and passes them to HxPostLandweaveMessage, which takes them for the
 * second pane, while plain text goes to the message pane.
 */
#include "LandweaveMFCUISDK/HxStatusBarController.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/window.h>

#include <cstdio>

namespace HxLayerViewer::HxMFCUtilities
{

HxStatusBarController::~HxStatusBarController() = default;

void HxStatusBarController::ClearStatusBar()
{
    if (m_Window != nullptr)
        m_Window->SetLabel(wxEmptyString);
}

void HxStatusBarController::SetText(std::string text)
{
    if (m_Window != nullptr)
        m_Window->SetLabel(LandweaveMFCUISDK::ShownText(text));
}

} // namespace HxLayerViewer::HxMFCUtilities

// Row 3, column 7 with the value 12.5 gives "Cell 3,7 (12.5)".
void HxLandweaveStatusbarController::SetStatusStatusBarTextFromCellInfo(HxGridLayer::HxCellInfo cellInfo)
{
    HxPostLandweaveMessage::SetMessageText("Cell " + std::to_string(cellInfo.row) + "," +
                                               std::to_string(cellInfo.col) + " (" + cellInfo.valueText + ")",
                                           HxPostLandweaveMessage::ESecondPane);
}

void HxLandweaveStatusbarController::SetStatusStatusBarTextFromRasterMapLayer(unsigned first, unsigned second,
                                                                               std::string text)
{
    HxPostLandweaveMessage::SetMessageText(
        "(" + std::to_string(first) + ", " + std::to_string(second) + "): " + text,
        HxPostLandweaveMessage::ESecondPane);
}

void HxLandweaveStatusbarController::SetStatusStatusBarTextFromWorldPoint(HxWorldPoint point)
{
    char text[128];
    // Very large coordinates can need more than 128 characters; snprintf then cuts the text off
    // and still terminates it.
    std::snprintf(text, sizeof text, "X: %.2lf, Y: %.2lf", point.x, point.y);
    HxPostLandweaveMessage::SetMessageText(std::string(text), HxPostLandweaveMessage::ESecondPane);
}

// Empties the second pane only; a text in the message pane stays.
void HxLandweaveStatusbarController::ClearStatusBar()
{
    HxPostLandweaveMessage::SetMessageText(std::string(), HxPostLandweaveMessage::ESecondPane);
}

void HxLandweaveStatusbarController::SetText(std::string text)
{
    HxPostLandweaveMessage::SetMessageText(text, HxPostLandweaveMessage::EMessagePane);
}
