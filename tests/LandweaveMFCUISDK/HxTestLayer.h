#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"

#include <map>
#include <string>

/// A layer kind for tests of the layer base: its info lists "visible" (apply function 1),
/// "redrawkey" (2), "showtooltiptext" and "mapname" (0); its tool tip is a fixed text; it counts its
/// own destructions.
class HxTestLayer : public HxLayer
{
public:
    class Info : public HxLayerInfo
    {
    public:
        Info()
        {
            AddEntry("mapname", 0);
            AddEntry("visible", 1);
            AddEntry("redrawkey", 2);
            AddEntry("showtooltiptext", 0);
        }
        bool CanOpenFile(const std::string& /*path*/) const override { return false; }
        HxLayer* CreateLayer() const override { return new HxTestLayer(); }
        HxLayerClassId GetClassId() const override { return HxLayerClassId{}; }
    };

    explicit HxTestLayer(std::string tip = std::string(), int* deletions = nullptr)
        : m_Tip(std::move(tip)), m_Deletions(deletions)
    {
    }
    ~HxTestLayer() override
    {
        SetMapListItemDrawer(nullptr);
        if (m_Deletions != nullptr)
            ++*m_Deletions;
    }

    void Draw(HxDrawingSurface& /*surface*/, const HxPixel2WorldCoorConv& /*conversion*/) override {}
    void DrawRect(HxDrawingSurface& /*surface*/, const HxWorldRect& /*rect*/,
                  const HxPixel2WorldCoorConv& /*conversion*/) override
    {
    }
    bool ApplySettings() override { return true; }
    HxWorldRect GetExtent() const override { return HxWorldRect(); }
    void OnLButtonDown(unsigned /*flags*/, const HxPixelPoint& /*point*/) override {}
    void OnLButtonUp(unsigned /*flags*/, const HxPixelPoint& /*point*/) override {}
    void OnLButtonDblClk(unsigned /*flags*/, const HxPixelPoint& /*point*/) override {}
    void OnRButtonDown(unsigned /*flags*/, const HxPixelPoint& /*point*/) override {}
    void OnContextMenu(const HxPixelPoint& /*point*/, std::vector<HxContextMenuItem>& /*items*/) override {}
    void OnMouseMove(unsigned /*flags*/, const HxPixelPoint& /*point*/) override {}
    void OnKeyDown(unsigned /*key*/, unsigned /*repeatCount*/, unsigned /*flags*/) override {}
    void OnContextMenuCommand(unsigned /*id*/) override {}
    HxLayerCursor GetCursor() const override { return HxLayerCursor::Arrow(); }
    std::string GetToolTipText(double x, double y) override
    {
        return m_Tip + "@" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    }
    std::string GetTypeName() const override { return "HxTestLayer"; }
    const HxLayerInfo& GetInfo() const override { return m_Info; }

private:
    Info m_Info;
    std::string m_Tip;
    int* m_Deletions;
};
