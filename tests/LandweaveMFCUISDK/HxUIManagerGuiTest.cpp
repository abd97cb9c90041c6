// The UI manager's wiring of a layer window's layers to the status bar.

#include "HxDialogGuiSupport.h"
#include "HxRasterTestMaps.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/mdi.h>

#include <any>
#include <string>
#include <utility>
#include <vector>

namespace HxUIManagerGuiTests
{
using namespace LandweaveDialogTest;

namespace
{
/// Keeps every posted status text with its pane.
class StatusHost : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    // The pane number travels in m_LParam and the text as a std::string in the payload. A status
    // message with another payload type would make any_cast throw.
    void Post(LandweaveLib::HxWindowMessage message) override
    {
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_STATUS_TEXT)
            texts.emplace_back(message.m_LParam, std::any_cast<std::string>(message.m_Payload));
    }
    std::vector<std::pair<std::intptr_t, std::string>> texts;
};

// Makes the wiring method callable from the test.
class StatusWiringManager : public HxUIManager
{
public:
    using HxUIManager::SetupStatusbarUpdatingForAllLayers;
};
} // namespace

TEST(HxUIManagerGui, ANetworkLayersWindowShowsThePointersWorldPointAndClearsItWhenThePointerLeaves)
{
    RasterTest::LoadLanguageResources();
    StatusHost host;
    // Status texts reach the test through the registered main window, so the host is registered
    // before anything is wired and reset after the windows are gone.
    HxPostLandweaveMessage::SetMainWindow(host);
    auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(700, 500));
    parent->Show();
    auto* window = new HxLayerWindow(parent);
    window->Show();
    Settle();
    HxNetwork2 network;
    // Two nodes at opposite corners give the network an extent of 100 by 50, and the point used
    // below lies inside it.
    new HxNetwork2::HxNetworkNode(0, 0, network);
    new HxNetwork2::HxNetworkNode(100, 50, network);
    auto* layer = new HxNetworkLayer();
    layer->SetDataReader(new HxDataReaderNetwork2PassThrough(&network));
    layer->ApplySettings();
    window->BeginUpdate();
    ASSERT_TRUE(window->AddLayer(layer, true));
    // Gives up the test's own reference; the window goes on using the layer.
    layer->Release();
    window->EndUpdate();
    {
        // The inner scope ends the manager's life while the window still exists, before the
        // windows are destroyed.
        StatusWiringManager manager;
        manager.SetupStatusbarUpdatingForAllLayers(window);
        HxLayerViewPresenter& presenter = window->GetView()->GetPresenter();
        // A pixel stands for one world point, which need not be exactly 25.5, 12.25. Converting
        // back gives the coordinates that the status text has to show for this pixel.
        const HxPixelPoint p = presenter.GetConversion().World2Pixel(HxWorldPoint(25.5, 12.25));
        HxWorldPoint world;
        presenter.GetConversion().Pixel2World(p, world);
        char expected[64];
        std::snprintf(expected, sizeof expected, "X: %.2lf, Y: %.2lf", world.x, world.y);
        // Drops texts posted during the setup, so that the checks see what the mouse move caused.
        host.texts.clear();
        presenter.OnMouseMove(0, p.x, p.y);
        ASSERT_FALSE(host.texts.empty());
        EXPECT_EQ(1, host.texts.back().first);
        EXPECT_EQ(expected, host.texts.back().second);
        // Leaving has to post an empty text to the same pane, 1, which removes the old
        // coordinates.
        presenter.OnMouseLeave();
        EXPECT_EQ(1, host.texts.back().first);
        EXPECT_EQ("", host.texts.back().second);
    }
    window->Destroy();
    parent->Destroy();
    // Frames are deleted in idle time after Destroy, so a few rounds of events and idle work let
    // that happen while the host is still registered.
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
    HxPostLandweaveMessage::ResetMainWindow();
}

} // namespace HxUIManagerGuiTests
