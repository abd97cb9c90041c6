#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveTestSupport.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace HxPolygonLayerTests
{
namespace
{
constexpr uint32_t White = 0x00FFFFFFu;
constexpr uint32_t Red = 0x000000FFu;
constexpr uint32_t Green = 0x0000FF00u;
constexpr uint32_t Blue = 0x00FF0000u;
constexpr uint32_t Cyan = 0x00FFFF00u;

HxPolygonData::Ring Square(double left, double bottom, double size)
{
    return {HxWorldPoint(left, bottom), HxWorldPoint(left + size, bottom),
            HxWorldPoint(left + size, bottom + size), HxWorldPoint(left, bottom + size)};
}

// Hands out copies of a prepared data object.
class MemoryReader : public HxDataReaderPolygon
{
public:
    MemoryReader(HxPolygonData data, bool succeed = true) : m_Source(std::move(data)), m_Succeed(succeed) {}
    void ReleaseData() override { m_Data.reset(); }
    bool Read(std::shared_ptr<HxPolygonData>& data, int /*flag*/) override
    {
        m_Data = std::make_shared<HxPolygonData>(m_Source);
        data = m_Data;
        return m_Succeed;
    }
    bool ReadInto(HxPolygonData& data, int /*flag*/) override
    {
        data = m_Source;
        return m_Succeed;
    }

    HxPolygonData m_Source;
    bool m_Succeed;
    std::shared_ptr<HxPolygonData> m_Data;
};

// A (0) holds a hole and overlaps B (1); B overlaps C (2); D (3) lies where A and B overlap.
// Fields: CLASS (number: the polygon's index), NAME (text).
HxPolygonData FourPolygons()
{
    HxPolygonData data;
    data.AddFields({HxPropertyInfo("CLASS", HxPropertyInfo::ENumeric, true, 4, 0),
                    HxPropertyInfo("NAME", HxPropertyInfo::EString, true, 8, 0)});
    data.AddPolygon({Square(0, 0, 10), Square(2, 2, 2)});
    data.AddPolygon({Square(5, 5, 10)});
    data.AddPolygon({Square(11, 11, 9)});
    data.AddPolygon({Square(6, 6, 2)});
    const char* names[] = {"a", "b", "c", "d"};
    for (std::size_t i = 0; i < 4; ++i)
    {
        data.SetValue(0, i, HxProperty(static_cast<double>(i)));
        data.SetValue(1, i, HxProperty(std::string(names[i])));
    }
    data.UpdateBounds();
    return data;
}

using LayerPtr = boost::intrusive_ptr<HxPolygonLayer>;

// A layer over the data in a view of 40 × 40 pixels showing the world from 0 to 40, one unit a pixel,
// with the categoric legends zero … three in red, green, blue and cyan.
struct Fixture
{
    explicit Fixture(HxPolygonData data = FourPolygons(), bool succeed = true)
        : layer(new HxPolygonLayer, false), view(MakeView())
    {
        reader = new MemoryReader(std::move(data), succeed);
        layer->SetDataReader(std::unique_ptr<HxDataReaderPolygon>(reader));
        for (HxMapLegend* legend : {&layer->GetLineLegend(), &layer->GetFillLegend()})
        {
            legend->CreateLegend({"zero", "one", "two", "three"}, {Red, Green, Blue, Cyan});
            legend->HasChanged();
        }
        layer->SetPixel2WorldCoorConv(&view);
        layer->SignalAreaChanged().connect(
            [this](const HxWorldRect& rect, const bool& more) {
                areas.push_back({rect, more});
            });
    }

    static HxPixel2WorldCoorConv MakeView()
    {
        HxPixel2WorldCoorConv conversion;
        conversion.SetPixel2WorldConv(HxPixelRect{0, 0, 40, 40}, HxWorldRect(0, 40, 40, 0));
        return conversion;
    }
    // The pixel whose world point is (x, y).
    static HxPixelPoint At(int x, int y) { return HxPixelPoint{x, 40 - y}; }

    // The colour drawn at the pixel whose square holds the world point (x + 0.5, y + 0.5).
    uint32_t Drawn(HxDrawingSurface& surface, int x, int y) const { return surface.GetColour(x, 39 - y); }

    std::vector<int> Selection() const { return layer->GetSelection(); }

    LayerPtr layer;
    MemoryReader* reader = nullptr;
    HxPixel2WorldCoorConv view;
    std::vector<std::pair<HxWorldRect, bool>> areas;
};
} // namespace

TEST(HxPolygonLayer, ToolTipPrefersFewerRingsThenTheHigherIndex)
{
    Fixture f;
    f.layer->SetSetting("fillmasterfield", "CLASS");
    ASSERT_TRUE(f.layer->ApplySettings());
    struct Case
    {
        double x, y;
        const char* tip;
    } const cases[] = {
        {1, 1, "zero"},          // A alone
        {3, 3, "zero"},          // A's hole still counts as A
        {9, 9, "one"},           // A (two rings) and B (one): fewer rings
        {13, 13, "two"},         // B and C, one ring each: the higher index
        {7, 7, "indeterminate"}, // A, B and D
        {30, 2, ""},             // none
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.layer->GetToolTipText(c.x, c.y), c.tip) << c.x << "," << c.y;
}

TEST(HxPolygonLayer, ClicksSelectAndAnnounceTheChangedAreas)
{
    Fixture f;
    ASSERT_TRUE(f.layer->ApplySettings());
    // A point in A's hole selects A.
    f.layer->OnLButtonDown(0, Fixture::At(3, 3));
    EXPECT_EQ(f.Selection(), std::vector<int>{0});
    ASSERT_EQ(f.areas.size(), 1u);
    EXPECT_EQ(f.areas[0].first, HxWorldRect(0, 10, 10, 0));
    EXPECT_FALSE(f.areas[0].second);

    // Control adds; a second control click on the same polygon lists it twice.
    f.areas.clear();
    f.layer->OnLButtonDown(8, Fixture::At(18, 18));
    f.layer->OnLButtonDown(8, Fixture::At(18, 18));
    EXPECT_EQ(f.Selection(), (std::vector<int>{0, 2, 2}));
    ASSERT_EQ(f.areas.size(), 2u);
    EXPECT_EQ(f.areas[0].first, HxWorldRect(11, 20, 20, 11));

    // A plain click elsewhere clears first, announcing the bounds of all that was selected.
    f.areas.clear();
    f.layer->OnLButtonDown(0, Fixture::At(30, 2));
    EXPECT_TRUE(f.Selection().empty());
    ASSERT_EQ(f.areas.size(), 1u);
    EXPECT_EQ(f.areas[0].first, HxWorldRect(0, 20, 20, 0));
    EXPECT_FALSE(f.areas[0].second);

    // Nothing selected, nothing hit: nothing announced.
    f.areas.clear();
    f.layer->OnLButtonDown(0, Fixture::At(30, 2));
    EXPECT_TRUE(f.areas.empty());
}

TEST(HxPolygonLayer, ContextMenuReselectsOutsideTheSelectionAndOffersOnlyTheProperties)
{
    Fixture f;
    f.layer->SetSetting("editable", "true");
    ASSERT_TRUE(f.layer->ApplySettings());
    std::vector<HxContextMenuItem> items;
    f.layer->OnContextMenu(Fixture::At(1, 1), items);
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(f.Selection().empty());

    f.layer->OnLButtonDown(0, Fixture::At(1, 1));
    f.layer->OnContextMenu(Fixture::At(13, 13), items);
    EXPECT_EQ(f.Selection(), std::vector<int>{1});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, 58024u);

    // Inside the selection it stays.
    items.clear();
    f.layer->OnContextMenu(Fixture::At(14, 6), items);
    EXPECT_EQ(f.Selection(), std::vector<int>{1});
    EXPECT_EQ(items.size(), 1u);
}

TEST(HxPolygonLayer, OnlyExactlyTrueMakesTheLegendsSelectAClass)
{
    const std::pair<const char*, int> cases[] = {{"true", 0}, {"TRUE", -1}, {"", -1}, {"false", -1}};
    for (const auto& c : cases)
    {
        Fixture f;
        f.layer->GetLineLegend().SetSelectedIndex(2);
        f.layer->SetSetting("editable", c.first);
        ASSERT_TRUE(f.layer->ApplySettings());
        // A legend that already selects a class keeps it.
        EXPECT_EQ(f.layer->GetLineLegend().GetSelectedIndex(), c.second < 0 ? -1 : 2) << c.first;
        EXPECT_EQ(f.layer->GetFillLegend().GetSelectedIndex(), c.second) << c.first;
    }
}

TEST(HxPolygonLayer, FillsUnlessFillPolygonsIsFalse)
{
    struct Case
    {
        const char* value;
        bool set;
        bool filled;
    } const cases[] = {{"", false, true},
                       {"", true, true},
                       {"FALSE", true, true},
                       {"no", true, true},
                       {"false", true, false}};
    for (const Case& c : cases)
    {
        Fixture f;
        if (c.set)
            f.layer->SetSetting("fillpolygons", c.value);
        f.layer->SetSetting("fillmasterfield", "CLASS");
        f.layer->SetSetting("linemasterfield", "CLASS");
        ASSERT_TRUE(f.layer->ApplySettings());
        HxDrawingSurface surface(40, 40);
        f.layer->Draw(surface, f.view);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(f.Drawn(surface, 1, 2), c.filled ? Red : White);
        // The outline is drawn either way, in the line colour: C's bottom edge lies on pixel row 29.
        EXPECT_EQ(surface.GetColour(18, 29), Blue);
    }
}

TEST(HxPolygonLayer, LowerIndicesLieOnTopAndSelectedPolygonsOnTopOfAll)
{
    Fixture f;
    f.layer->SetSetting("fillmasterfield", "CLASS");
    f.layer->SetSetting("fillpolygons", "false");
    ASSERT_TRUE(f.layer->ApplySettings());
    f.layer->SetSetting("fillpolygons", "true");
    HxDrawingSurface surface(40, 40);
    f.layer->Draw(surface, f.view);
    EXPECT_EQ(f.Drawn(surface, 9, 9), Red);     // A over B
    EXPECT_EQ(f.Drawn(surface, 12, 12), Green); // B over C
    EXPECT_EQ(surface.GetColour(3, 37), White); // the inside of A's hole shows what lies below: nothing
    EXPECT_EQ(f.Drawn(surface, 7, 7), Red);     // A over D

    // Selected polygons are filled on top, also while the others are only outlined.
    f.layer->SetSetting("fillpolygons", "false");
    f.layer->OnLButtonDown(0, Fixture::At(13, 13));
    HxDrawingSurface selected(40, 40);
    f.layer->Draw(selected, f.view);
    EXPECT_EQ(f.Drawn(selected, 9, 9), Green);
    EXPECT_EQ(f.Drawn(selected, 1, 5), White);
}

TEST(HxPolygonLayer, WithoutAColumnPolygonsDrawInNeutralColoursWithAnEmptyTip)
{
    HxPolygonData bare;
    bare.AddPolygon({Square(0, 0, 10)});
    bare.UpdateBounds();
    struct Case
    {
        const char* name;
        HxPolygonData data;
        const char* master;
    } cases[] = {{"unknown field", FourPolygons(), "NOSUCH"}, {"no fields", bare, ""}};
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f(c.data);
        f.layer->SetSetting("fillmasterfield", c.master);
        f.layer->SetSetting("linemasterfield", c.master);
        ASSERT_TRUE(f.layer->ApplySettings());
        HxDrawingSurface surface(40, 40);
        f.layer->Draw(surface, f.view);
        EXPECT_EQ(f.Drawn(surface, 1, 2), HxPolygonLayer::NeutralFillColour);
        EXPECT_EQ(f.Drawn(surface, 0, 5), HxPolygonLayer::NeutralLineColour);
        EXPECT_EQ(f.layer->GetToolTipText(1, 1), "");
    }
}

namespace
{
/// Remembers what it was shown and edits as the user would in the dialog's table.
class EditingDialog : public HxPropertiesDlgBase
{
public:
    int DoModal() override
    {
        shown.push_back(m_Properties);
        shownEditable = m_Editable;
        for (const auto& [name, text] : edits)
            HxPropertiesTable::CommitEdit(m_Properties, m_Editable, name, text);
        for (const auto& [name, value] : answers)
            m_Properties[name] = value;
        return answer;
    }

    int answer = 1;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::pair<std::string, HxProperty>> answers;
    std::vector<PropertyMap> shown;
    bool shownEditable = false;
};
} // namespace

TEST(HxPolygonLayer, PropertiesOfOneSelectedPolygonAreEditedByFieldType)
{
    Fixture f;
    ASSERT_TRUE(f.layer->ApplySettings());
    LandweaveTest::ScriptedMessageBoxes boxes;
    auto* dialog = new EditingDialog;
    f.layer->SetPropertiesDialog(std::unique_ptr<HxPropertiesDlgBase>(dialog));

    // Nothing, then two polygons selected: no dialog.
    f.layer->OnContextMenuCommand(58024);
    f.layer->OnLButtonDown(0, Fixture::At(1, 1));
    f.layer->OnLButtonDown(8, Fixture::At(18, 18));
    f.layer->OnContextMenuCommand(58024);
    EXPECT_TRUE(dialog->shown.empty());

    // A double click selects B alone and opens the dialog, editable, with every field and its value.
    dialog->edits = {{"CLASS", "3.5"}, {"NAME", "12"}};
    f.layer->OnLButtonDblClk(0, Fixture::At(13, 6));
    ASSERT_EQ(dialog->shown.size(), 1u);
    EXPECT_TRUE(dialog->shownEditable);
    const HxPropertiesDlgBase::PropertyMap& shown = dialog->shown[0];
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown.at("CLASS").IsNumeric());
    EXPECT_DOUBLE_EQ(shown.at("CLASS").GetDoubleValue(), 1.0);
    EXPECT_FALSE(shown.at("NAME").IsNumeric());
    EXPECT_EQ(shown.at("NAME").GetStringValue(), "b");
    // OK stores numbers as numbers and texts as texts, also a text that looks like a number.
    std::shared_ptr<const HxPolygonData> data = f.layer->GetData();
    EXPECT_TRUE(data->GetValue(0, 1).IsNumeric());
    EXPECT_DOUBLE_EQ(data->GetValue(0, 1).GetDoubleValue(), 3.5);
    EXPECT_FALSE(data->GetValue(1, 1).IsNumeric());
    EXPECT_EQ(data->GetValue(1, 1).GetStringValue(), "12");
    EXPECT_TRUE(boxes.boxes.empty());

    // A number field answered as a text that is one number takes it as a number.
    dialog->edits.clear();
    dialog->answers = {{"CLASS", HxProperty(std::string(" 7 "))}};
    f.layer->OnContextMenuCommand(58024);
    EXPECT_TRUE(data->GetValue(0, 1).IsNumeric());
    EXPECT_DOUBLE_EQ(data->GetValue(0, 1).GetDoubleValue(), 7.0);
    EXPECT_TRUE(boxes.boxes.empty());

    // A number field edited to a text that is no number keeps its number, and the user is told.
    dialog->answers.clear();
    dialog->edits = {{"CLASS", "abc"}, {"NAME", "x"}};
    f.layer->OnContextMenuCommand(58024);
    EXPECT_TRUE(data->GetValue(0, 1).IsNumeric());
    EXPECT_DOUBLE_EQ(data->GetValue(0, 1).GetDoubleValue(), 7.0);
    EXPECT_EQ(data->GetValue(1, 1).GetStringValue(), "x");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please enter a number.");

    // Cancel changes nothing.
    dialog->answer = 0;
    dialog->edits = {{"NAME", "y"}};
    f.layer->OnContextMenuCommand(58024);
    EXPECT_EQ(dialog->shown.size(), 4u);
    EXPECT_EQ(data->GetValue(1, 1).GetStringValue(), "x");
}

TEST(HxPolygonLayer, ReadingAgainDropsSelectedPolygonsBeyondTheNewData)
{
    Fixture f;
    ASSERT_TRUE(f.layer->ApplySettings());
    f.layer->OnLButtonDown(0, Fixture::At(1, 1));
    f.layer->OnLButtonDown(8, Fixture::At(7, 7));
    f.layer->OnLButtonDown(8, Fixture::At(18, 18));
    EXPECT_EQ(f.Selection(), (std::vector<int>{0, 0, 2}));
    HxPolygonData smaller;
    smaller.AddPolygon({Square(0, 0, 1)});
    smaller.AddPolygon({Square(2, 0, 1)});
    f.reader->m_Source = smaller;
    ASSERT_TRUE(f.layer->ApplySettings());
    EXPECT_EQ(f.Selection(), (std::vector<int>{0, 0}));
    HxDrawingSurface surface(40, 40);
    f.layer->Draw(surface, f.view);

    // A reader that fails: false, with what it read kept.
    f.reader->m_Succeed = false;
    EXPECT_FALSE(f.layer->ApplySettings());
    EXPECT_NE(f.layer->GetData(), nullptr);
}

TEST(HxPolygonLayer, SettingsLegendsAndExtent)
{
    Fixture f;
    EXPECT_EQ(f.layer->GetTypeName(), "HxPolygonLayer");
    EXPECT_EQ(f.layer->GetSetting("visible"), "true");
    EXPECT_EQ(f.layer->GetSetting("useradiobuttonlegend"), "true");
    EXPECT_EQ(f.layer->GetInfo().GetEntries().size(), 14u);
    EXPECT_EQ(f.layer->GetInfo().GetApplyFunction("fillmasterfield"), 1);
    EXPECT_EQ(f.layer->GetExtent(), HxWorldRect());
    ASSERT_TRUE(f.layer->ApplySettings());
    EXPECT_EQ(f.layer->GetExtent(), HxWorldRect(0, 20, 20, 0));
    const std::vector<HxMapLegend*> legends = f.layer->GetLegends();
    ASSERT_EQ(legends.size(), 2u);
    EXPECT_EQ(legends[0], &f.layer->GetLineLegend());
    EXPECT_NO_THROW(f.layer->GetLegendFields(0));
    EXPECT_NO_THROW(f.layer->GetLegendFields(1));
    for (const int type : {-1, 2})
    {
        try
        {
            f.layer->GetLegendFields(type);
            ADD_FAILURE() << type;
        }
        catch (const HxTextException& e)
        {
            EXPECT_STREQ(e.what(), "Unknown legend type");
        }
    }
    std::string path;
    EXPECT_FALSE(f.layer->GetFieldLegendFile("../x", path));
    EXPECT_FALSE(f.layer->GetFieldLegendFile("a/b", path));
}

} // namespace HxPolygonLayerTests
