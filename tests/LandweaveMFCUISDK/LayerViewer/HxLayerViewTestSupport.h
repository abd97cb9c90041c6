#pragma once

// A layer window and its view without windows, for the tests of zooming, input and drawing: a
// layer kind with an extent that records its input, the view's window as a recorder, the bars as a
// recorder, and a view whose host window runs on a call queue that the test pumps.

#include "HxDrawingTestSupport.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxWindowCallQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindowCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ViewTest
{

inline void LoadLanguageResources()
{
    HxResourceManager& resources = HxResourceManagerSingleton::Instance();
    if (resources.GetModule() != nullptr)
        return;
    resources.SetBaseName("veviv");
    ASSERT_TRUE(resources.SetLanguage("EN"));
}

/// A layer over a world rectangle that fills it with its colour and writes down every input call
/// ("down 5,6", "key 37", "menu 58023", …). Its context menu adds the entries it is given.
class ExtentLayer : public DrawingTest::PaintLayer
{
public:
    explicit ExtentLayer(const HxWorldRect& extent, bool visible = true, uint32_t colour = DrawingTest::Red)
        : PaintLayer(colour, extent, visible), m_Extent(extent)
    {
    }

    HxWorldRect GetExtent() const override { return m_Extent; }
    void OnLButtonDown(unsigned /*flags*/, const HxPixelPoint& p) override { Log("down", p); }
    void OnLButtonUp(unsigned /*flags*/, const HxPixelPoint& p) override { Log("up", p); }
    void OnLButtonDblClk(unsigned /*flags*/, const HxPixelPoint& p) override { Log("dblclk", p); }
    void OnRButtonDown(unsigned /*flags*/, const HxPixelPoint& p) override { Log("rdown", p); }
    void OnMouseMove(unsigned /*flags*/, const HxPixelPoint& p) override { Log("move", p); }
    void OnContextMenu(const HxPixelPoint& p, std::vector<HxContextMenuItem>& items) override
    {
        Log("context", p);
        items.insert(items.end(), menu.begin(), menu.end());
    }
    void OnKeyDown(unsigned key, unsigned /*repeatCount*/, unsigned /*flags*/) override
    {
        calls.push_back("key " + std::to_string(key));
    }
    void OnContextMenuCommand(unsigned id) override { calls.push_back("menu " + std::to_string(id)); }
    HxLayerCursor GetCursor() const override { return HxLayerCursor::Resource(305); }
    std::string GetTypeName() const override { return "HxRasterMapLayer"; }

    std::vector<std::string> calls;
    std::vector<HxContextMenuItem> menu;
    /// Whether the view had stored its conversion in the layer by the last input call.
    bool hadConversion = false;

private:
    void Log(const char* what, const HxPixelPoint& p)
    {
        hadConversion = GetPixel2WorldCoorConv() != nullptr;
        calls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }

    HxWorldRect m_Extent;
};

/// The view's window as far as the presenter asks it for something.
class RecordingSite : public HxLayerViewPresenter::Site
{
public:
    void InvalidateView() override { ++invalidated; }
    void ScrollBarsChanged() override { ++scrollBarsChanged; }
    void CaptureMouse() override { ++captured; }
    void ReleaseMouse() override { --captured; }
    void TakeFocus() override {}
    void SetCursor(const HxLayerCursor& c) override { cursor = c; }
    void ShowContextMenu(const std::vector<HxContextMenuItem>& items, const HxPixelPoint& point) override
    {
        menus.push_back(items);
        menuPoint = point;
    }
    void ShowTip(const std::string& text, const HxPixelPoint& point) override
    {
        tips.push_back(text);
        tipPoint = point;
    }
    void HideTip() override { ++tipsHidden; }
    void CopyToClipboard() override { ++copies; }
    void BeginWaitCursor() override { ++waits; }
    void EndWaitCursor() override { --waits; }

    int invalidated = 0;
    int scrollBarsChanged = 0;
    int captured = 0;
    HxLayerCursor cursor;
    std::vector<std::vector<HxContextMenuItem>> menus;
    HxPixelPoint menuPoint;
    std::vector<std::string> tips;
    HxPixelPoint tipPoint;
    int tipsHidden = 0;
    int copies = 0;
    int waits = 0;
};

/// The window's bars: counts each refresh and keeps the last title, selection and state call.
class RecordingBars : public HxLayerWindowCore::Bars
{
public:
    void UpdateMapList() override { ++updates; }
    void UpdateLegend() override { ++updates; }
    void UpdateOverview() override { ++updates; }
    void UpdateTools() override { ++updates; }
    void SelectMapListItem(std::size_t index) override { selected = index; }
    void ExpandToolsForLayerType(const std::string& typeName) override { expanded = typeName; }
    int SetToolSectionState(int section, int state) override
    {
        states.emplace_back(section, state);
        return 0;
    }
    void SetFrameTitle(const std::string& text) override { title = text; }

    int updates = 0;
    std::size_t selected = 99;
    std::string expanded;
    std::vector<std::pair<int, int>> states;
    std::string title;
};

/// A layer view without a window: a host window over a call queue (the test's window thread) that
/// hands message 1025 to its presenter. Layers that drawings give back come home on the same queue.
class TestView : public LandweaveLib::HxWindowThreadHostWindow
{
public:
    TestView(HxLayerWindowCore& window, LandweaveLib::HxWindowCallQueue& calls, int width = 200,
             int height = 100, int thickness = 0)
        : m_Calls(calls),
          presenter(window, site,
                    std::make_shared<HxDrawingBuffer>(this, [&calls](std::function<void()> call)
                                                      { calls.Add(std::move(call)); }),
                    thickness, thickness)
    {
        presenter.OnSize(width, height);
    }

    int drawingsReady = 0;

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override
    {
        if (message.m_Id == HxDrawingReadyMessage)
        {
            ++drawingsReady;
            presenter.OnDrawingReady();
        }
        return 0;
    }
    void QueueOnWindowThread(std::function<void()> call) override { m_Calls.Add(std::move(call)); }

private:
    LandweaveLib::HxWindowCallQueue& m_Calls;

public:
    RecordingSite site;
    HxLayerViewPresenter presenter;
};

/// Releases the creator's reference when the test ends.
struct LayerRef
{
    explicit LayerRef(HxLayer* l) : layer(l) {}
    ~LayerRef()
    {
        if (layer != nullptr)
            layer->Release();
    }
    LayerRef(const LayerRef&) = delete;
    LayerRef& operator=(const LayerRef&) = delete;
    HxLayer* layer;
};

} // namespace ViewTest
