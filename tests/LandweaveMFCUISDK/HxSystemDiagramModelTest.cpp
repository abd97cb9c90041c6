/*
 * Checks the hit areas, highlight and scaling of HxSystemDiagramModel without any window. Areas
 * are given in background coordinates, and the model keeps each of them both unscaled and scaled.
 * Pointer positions are compared with the scaled rectangles. MoveTo answers with the rectangles to
 * repaint, while Click runs the callbacks of the areas that are hit.
 */
#include "LandweaveMFCUISDK/HxSystemDiagramModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxSystemDiagramModelTests
{
using LandweaveMFCUISDK::Controls::HxSystemDiagramModel;

namespace
{
HxPixelRect Rect(int left, int top, int right, int bottom)
{
    return HxPixelRect{left, top, right, bottom};
}
} // namespace

TEST(HxSystemDiagramModel, WithoutBackgroundTheOptimalSizeIsEmpty)
{
    HxSystemDiagramModel model;
    EXPECT_EQ(model.GetOptimalSize(), (HxPixelPoint{0, 0}));
    model.SetScalingFactor(2.0);
    EXPECT_EQ(model.GetOptimalSize(), (HxPixelPoint{0, 0}));
}

TEST(HxSystemDiagramModel, ScaledValuesAreTruncatedAndAreasKeepTheFactorTheyWereAddedWith)
{
    HxSystemDiagramModel model;
    model.SetBackgroundSize(101, 51);
    model.SetScalingFactor(0.5);
    // Half of 101 by 51 is 50.5 by 25.5, and the fractions are dropped.
    EXPECT_EQ(model.GetOptimalSize(), (HxPixelPoint{50, 25}));

    HxSystemDiagramModel::MBBArea* half = model.AddHotArea("Land use", 10, 10, 41, 41, [] {});
    EXPECT_EQ(half->scaled, Rect(5, 5, 20, 20));
    EXPECT_EQ(half->unscaled, Rect(10, 10, 41, 41));
    EXPECT_EQ(half->name, "Land use");
    EXPECT_EQ(model.HitTest(5, 5), half);
    // The right and bottom edges lie outside an area: with the scaled rectangle ending at 20, 19
    // still hits and 20 misses.
    EXPECT_EQ(model.HitTest(19, 19), half);
    EXPECT_EQ(model.HitTest(20, 19), nullptr);
    EXPECT_EQ(model.HitTest(4, 10), nullptr);

    model.SetScalingFactor(2.0);
    EXPECT_EQ(model.GetOptimalSize(), (HxPixelPoint{202, 102}));
    EXPECT_EQ(half->scaled, Rect(5, 5, 20, 20));
    HxSystemDiagramModel::MBBArea* twice = model.AddHotArea();
    // An area added without a rectangle stays empty until SetRect, which applies the current
    // factor: 41 * 2.0 gives 82.
    EXPECT_EQ(twice->scaled, HxPixelRect());
    twice->SetRect(Rect(10, 10, 41, 41));
    EXPECT_EQ(twice->scaled, Rect(20, 20, 82, 82));
    // Setting a rectangle again scales it with the factor of now.
    half->SetRect(half->unscaled);
    EXPECT_EQ(half->scaled, Rect(20, 20, 82, 82));
}

TEST(HxSystemDiagramModel, PointerMovesRepaintOnlyTheRectanglesThatChange)
{
    HxSystemDiagramModel model;
    model.SetBackgroundSize(200, 100);
    model.AddHotArea("a", 0, 0, 50, 50, [] {});
    model.AddHotArea("b", 100, 0, 150, 50, [] {});
    const std::vector<HxPixelRect> none;

    EXPECT_EQ(model.MoveTo(70, 70), none);
    EXPECT_EQ(model.MoveTo(10, 10), (std::vector<HxPixelRect>{Rect(0, 0, 50, 50)}));
    // A move within the highlighted area changes nothing, so there is nothing to repaint.
    EXPECT_EQ(model.MoveTo(40, 40), none);
    EXPECT_EQ(model.GetHighlight(), Rect(0, 0, 50, 50));
    // Moving straight from one area to another repaints both, the one left first and the one
    // entered second.
    EXPECT_EQ(model.MoveTo(120, 10), (std::vector<HxPixelRect>{Rect(0, 0, 50, 50), Rect(100, 0, 150, 50)}));
    EXPECT_EQ(model.MoveTo(180, 90), (std::vector<HxPixelRect>{Rect(100, 0, 150, 50)}));
    EXPECT_EQ(model.GetHighlight(), HxPixelRect());
    EXPECT_EQ(model.MoveTo(190, 90), none);
}

TEST(HxSystemDiagramModel, AClickWhereAreasOverlapEmitsEveryOneInTheOrderAdded)
{
    HxSystemDiagramModel model;
    std::vector<std::string> heard;
    model.AddHotArea("outer", 0, 0, 100, 100, [&] { heard.push_back("outer"); });
    model.AddHotArea("inner", 20, 20, 40, 40, [&] { heard.push_back("inner"); });
    model.AddHotArea("elsewhere", 60, 60, 80, 80, [&] { heard.push_back("elsewhere"); });

    // The point (30, 30) lies in "outer" and "inner" but not in "elsewhere", which starts at 60.
    model.Click(30, 30);
    EXPECT_EQ(heard, (std::vector<std::string>{"outer", "inner"}));
    heard.clear();
    model.Click(10, 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"outer"}));
    heard.clear();
    model.Click(150, 150);
    EXPECT_TRUE(heard.empty());
}

} // namespace HxSystemDiagramModelTests
