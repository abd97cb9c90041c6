/*
 * Draws a polygon data set coloured by legends, and handles selecting polygons, editing their
 * values and showing tooltips. ApplySettings loads legends and data; Draw then copies what it
 * needs under the mutex and paints with the lock released. The mutex covers the data pointer,
 * writes to stored values, the selection, the drawer of selected polygons and the drawing legends.
 * Legends exist twice, as an editable pair and as constant copies for Draw, so a change to the
 * editable pair reaches the screen only after PublishLegends. The mouse handlers change the
 * selection and then announce the area to be redrawn.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"

#include "HxNumberText.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <locale>
#include <sstream>

namespace
{
constexpr unsigned LineLegendString = 574;
constexpr unsigned FillLegendString = 575;
constexpr unsigned EditPropertiesString = 513;
constexpr unsigned EditPropertiesCommand = 58024;

std::string LanguageString(unsigned id)
{
    return HxResourceManagerSingleton::Instance().GetString(id);
}

// The union of the bounds of the polygons that have points; nothing when none has.
bool SelectionBounds(const HxPolygonData& data, const std::vector<int>& selection, HxWorldRect& bounds)
{
    bool any = false;
    for (const int index : selection)
    {
        // An index that does not fit this data is skipped, so a selection made on other data does
        // no harm here.
        if (index < 0 || static_cast<std::size_t>(index) >= data.GetPolygonCount())
            continue;
        const HxPolygonData::Polygon& polygon = data.GetPolygons()[static_cast<std::size_t>(index)];
        const HxWorldRect rect = GetPolygonBounds(polygon);
        // Without any point GetPolygonBounds returns a default rectangle, which says nothing about
        // position and must not widen the union.
        if (std::none_of(polygon.begin(), polygon.end(),
                         [](const HxPolygonData::Ring& r) { return !r.empty(); }))
            continue;
        if (!any)
            bounds = rect;
        else
        {
            bounds.left = std::min(bounds.left, rect.left);
            bounds.right = std::max(bounds.right, rect.right);
            bounds.bottom = std::min(bounds.bottom, rect.bottom);
            bounds.top = std::max(bounds.top, rect.top);
        }
        any = true;
    }
    return any;
}

// Fills `rings` with one pixel ring per world ring, in the same order. The vectors are resized
// rather than rebuilt, so a caller that passes the same `rings` for many polygons, as Draw does,
// reuses their memory.
void PolygonToPixels(const HxPolygonData::Polygon& polygon, const HxPixel2WorldCoorConv& conversion,
                     std::vector<std::vector<HxPixelPoint>>& rings)
{
    rings.resize(polygon.size());
    for (std::size_t r = 0; r < polygon.size(); ++r)
    {
        std::vector<HxPixelPoint>& pixels = rings[r];
        pixels.resize(polygon[r].size());
        for (std::size_t i = 0; i < polygon[r].size(); ++i)
            conversion.World2Pixel(polygon[r][i].x, polygon[r][i].y, pixels[i].x, pixels[i].y);
    }
}
} // namespace

HxPolygonLayer::HxSelectedPolygonDrawer::~HxSelectedPolygonDrawer() = default;

// Saves the canvas pen in members and sets the highlight pen; End puts the saved pen back. Each
// Begin therefore needs its End before the next Begin, or the saved pen is overwritten.
void HxPolygonLayer::HxDefaultSelectedPolygonDrawer::Begin(HxCanvas& canvas)
{
    m_PreviousStyle = canvas.GetPenStyle();
    m_PreviousWidth = canvas.GetPenWidth();
    m_PreviousColour = canvas.GetPenColour();
    canvas.SetPen(penStyle, penWidth, penColour);
}

void HxPolygonLayer::HxDefaultSelectedPolygonDrawer::Draw(HxCanvas& canvas,
                                                          const HxPolygonData::Polygon& polygon,
                                                          const HxPolygonLayer& /*layer*/,
                                                          const HxPixel2WorldCoorConv& conversion)
{
    // Only the pen is set by this drawer. The brush is the one Draw sets before each call, so a
    // selected polygon keeps its own fill colour.
    std::vector<std::vector<HxPixelPoint>> rings;
    PolygonToPixels(polygon, conversion, rings);
    canvas.PolyPolygon(rings);
}

void HxPolygonLayer::HxDefaultSelectedPolygonDrawer::End(HxCanvas& canvas)
{
    canvas.SetPen(m_PreviousStyle, m_PreviousWidth, m_PreviousColour);
}

HxPolygonLayer::HxPolygonLayerInfo::HxPolygonLayerInfo()
{
    AddEntry("linelegendfilename", 0);
    AddEntry("filllegendfilename", 0);
    AddEntry("editable", 0);
    AddEntry("useradiobuttonlegend", 0);
    AddEntry("mapname", 0);
    AddEntry("visible", 1);
    AddEntry("selectable", 0);
    AddEntry("mapdatafilename", 0);
    AddEntry("linemasterfield", 1);
    AddEntry("fillmasterfield", 1);
    AddEntry("unit", 0);
    AddEntry("layername", 0);
    AddEntry("fillpolygons", 0);
    AddEntry("showtooltiptext", 0);
}

// Refuses every path, in step with CreateLayer, which returns null: no polygon layer is made
// through this info object.
bool HxPolygonLayer::HxPolygonLayerInfo::CanOpenFile(const std::string& /*path*/) const
{
    return false;
}

HxLayer* HxPolygonLayer::HxPolygonLayerInfo::CreateLayer() const
{
    return nullptr;
}

HxLayerClassId HxPolygonLayer::HxPolygonLayerInfo::GetClassId() const
{
    return HxLayerClassIdFromText("{DDEB5B0F-9A80-4519-97C8-521699C9F575}");
}

void HxPolygonLayer::LegendObserver::OnLegendChanged(HxMapLegend* /*legend*/)
{
    // Published before the notification, so that a redraw it causes already finds the changed
    // legend in the drawing copies.
    m_Layer.PublishLegends();
    m_Layer.NotifyLayerChanged();
}

void HxPolygonLayer::SetPropertiesDialog(std::unique_ptr<HxPropertiesDlgBase> dialog)
{
    m_PropertiesDialog = std::move(dialog);
}

HxPolygonLayer::HxPolygonLayer()
    : m_LineLegend(std::make_unique<HxMapLegend>()), m_FillLegend(std::make_unique<HxMapLegend>()),
      m_LegendObserver(*this),
      m_SelectedDrawer(std::make_unique<HxDefaultSelectedPolygonDrawer>()), m_LegendFields{{0, {}}, {1, {}}}
{
    m_LineLegend->SetName(LanguageString(LineLegendString));
    m_FillLegend->SetName(LanguageString(FillLegendString));
    // The line legend goes in first and the fill legend second, the same order as keys 0 and 1 of
    // m_LegendFields.
    m_Legends.push_back(m_LineLegend.get());
    m_Legends.push_back(m_FillLegend.get());
    m_LineLegend->AddObserver(&m_LegendObserver);
    m_FillLegend->AddObserver(&m_LegendObserver);
    // Draw uses the drawing copies without a null check, so they have to exist before the first
    // draw.
    PublishLegends();
    SetMapListItemDrawer(new HxMapListItemDrawerNameOnly(this));
    SetSetting("visible", "true");
    SetSetting("useradiobuttonlegend", "true");
    m_SignalLineField.connect([this](HxPolygonLayer*, std::string field)
                              { OnMasterFieldChosen(true, field); });
    m_SignalFillField.connect([this](HxPolygonLayer*, std::string field)
                              { OnMasterFieldChosen(false, field); });
}

HxPolygonLayer::~HxPolygonLayer()
{
    // The item drawer was built with a pointer to this layer, so it is taken off while the layer
    // still exists.
    SetMapListItemDrawer(nullptr);
    // Gives up the reader's share of the data; anyone else who holds the shared pointer keeps the
    // data alive.
    if (m_Reader)
        m_Reader->ReleaseData();
}

void HxPolygonLayer::SetDataReader(std::unique_ptr<HxDataReaderPolygon> reader)
{
    // Nothing is read here. The layer keeps its present data until ApplySettings runs the new
    // reader.
    m_Reader = std::move(reader);
}

// Hands out a share of the data, so a caller can go on using it after ApplySettings has put
// another set in its place. EditProperties stores into the same object, so reading values that may
// be edited meanwhile still needs m_Mutex.
std::shared_ptr<const HxPolygonData> HxPolygonLayer::GetData() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data;
}

void HxPolygonLayer::SetSelectedPolygonDrawer(std::unique_ptr<HxSelectedPolygonDrawer> drawer)
{
    // Null is ignored, which lets Draw use the drawer without a check. A drawer replaced during a
    // draw lives on through the share Draw took.
    if (!drawer)
        return;
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_SelectedDrawer = std::move(drawer);
}

std::vector<int> HxPolygonLayer::GetSelection() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Selection;
}

// Returns the layer's own set, not a copy, so changes by the caller take effect: the size of set 0
// decides in GetColourFields which field colours the lines.
std::set<std::string>& HxPolygonLayer::GetLegendFields(int legendType)
{
    if (legendType != 0 && legendType != 1)
        throw HxTextException("Unknown legend type");
    return m_LegendFields[legendType];
}

void HxPolygonLayer::SetFieldLegend(const std::string& field, const HxMapLegend& legend)
{
    m_FieldLegends[field] = legend;
}

bool HxPolygonLayer::GetFieldLegendFile(const std::string& name, std::string& path)
{
    // The name becomes a file name inside the legends folder, so anything that could lead out of
    // it is refused. The test for two dots covers the whole name, so "a..b" is refused too. `path`
    // is left untouched in these cases.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    std::string folder = HxMapLegend::GetLegendsDir();
    path = folder + "/" + name + ".txt";
    // An existing file is used as it is; only a missing one is created, from the two default texts
    // below. `path` is set even if that write fails, so the return value has to be checked.
    if (boost::filesystem::exists(path))
        return true;
    HxMapLegend legend;
    legend.CreateLegend(
        {" " + LanguageString(LineLegendString) + " ", " " + LanguageString(FillLegendString) + " "});
    return legend.Write(path.c_str());
}

void HxPolygonLayer::ChooseLegendsByMasterFields()
{
    // A master field with no stored legend leaves the current legend in place, separately for line
    // and fill.
    const auto line = m_FieldLegends.find(GetSetting("linemasterfield"));
    if (line != m_FieldLegends.end())
        *m_LineLegend = line->second;
    const auto fill = m_FieldLegends.find(GetSetting("fillmasterfield"));
    if (fill != m_FieldLegends.end())
        *m_FillLegend = fill->second;
    PublishLegends();
}

void HxPolygonLayer::OnMasterFieldChosen(bool line, const std::string& field)
{
    const auto found = m_FieldLegends.find(field);
    // A field without a stored legend changes nothing and causes no redraw.
    if (found == m_FieldLegends.end())
        return;
    *(line ? m_LineLegend : m_FillLegend) = found->second;
    PublishLegends();
    NotifyRedraw();
}

void HxPolygonLayer::PublishLegends()
{
    // The copies are made before the lock is taken, so drawing waits only for two pointer moves.
    // Both are replaced under one lock, so Draw cannot pair a new line legend with an old fill
    // legend. The caller must not hold m_Mutex, since locking it twice on one thread is not
    // allowed.
    auto line = std::make_shared<const HxMapLegend>(*m_LineLegend);
    auto fill = std::make_shared<const HxMapLegend>(*m_FillLegend);
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_DrawingLineLegend = std::move(line);
    m_DrawingFillLegend = std::move(fill);
}

// Finds the columns that colour the lines and the fill. An empty setting falls back to the first
// field, and a name that is not in the data gives -1. It takes no lock itself, which is why Draw
// can call it while holding m_Mutex.
void HxPolygonLayer::GetColourFields(const HxPolygonData& data, int& lineField, int& fillField) const
{
    const std::string firstField = data.GetFieldCount() > 0 ? data.GetFields()[0].name : std::string();
    std::string fill = GetSetting("fillmasterfield");
    if (fill.empty())
        fill = firstField;
    std::string line = GetSetting("linemasterfield");
    if (line.empty())
        line = firstField;
    const auto excluded = m_LegendFields.find(0);
    // Only the sizes are compared: with three fields in the data and three names in set 0, the
    // lines take the fill's field whatever the line setting says.
    if (excluded != m_LegendFields.end() && excluded->second.size() == data.GetFieldCount())
        line = fill;
    lineField = data.GetFieldIndex(line);
    fillField = data.GetFieldIndex(fill);
}

std::vector<HxMapLegend*> HxPolygonLayer::GetLegends() const
{
    return HxLayer::GetLegends();
}

void HxPolygonLayer::Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion)
{
    if (!conversion.IsInitialized())
        return;
    std::shared_ptr<const HxPolygonData> data;
    std::vector<int> selection;
    std::vector<uint32_t> lineColours;
    std::vector<uint32_t> fillColours;
    std::shared_ptr<HxSelectedPolygonDrawer> selectedDrawer;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Data)
            return;
        // The shared pointer keeps this data set alive for the whole draw, even if ApplySettings
        // replaces m_Data once the lock is released.
        data = m_Data;
        selection = m_Selection;
        int lineField = -1;
        int fillField = -1;
        GetColourFields(*data, lineField, fillField);
        const std::size_t count = data->GetPolygonCount();
        // A polygon keeps the neutral colours when its field index is -1, which also covers data
        // without fields.
        lineColours.resize(count, NeutralLineColour);
        fillColours.resize(count, NeutralFillColour);
        // Values are read under the lock, since the properties dialog stores into them.
        for (std::size_t i = 0; i < count; ++i)
        {
            if (lineField >= 0)
                lineColours[i] = m_DrawingLineLegend->GetColor(
                    data->GetValue(static_cast<std::size_t>(lineField), i).GetDoubleValue());
            if (fillField >= 0)
                fillColours[i] = m_DrawingFillLegend->GetColor(
                    data->GetValue(static_cast<std::size_t>(fillField), i).GetDoubleValue());
        }
    }
    // Anything but exactly "false" means filled, including a setting that was not made.
    const bool fill = GetSetting("fillpolygons") != "false";
    HxCanvas canvas(surface);
    std::vector<std::vector<HxPixelPoint>> rings;
    const std::vector<HxPolygonData::Polygon>& polygons = data->GetPolygons();
    // Last to first, so that where polygons overlap the first lies on top.
    for (std::size_t i = polygons.size(); i-- > 0;)
    {
        if (polygons[i].empty())
            continue;
        PolygonToPixels(polygons[i], conversion, rings);
        canvas.SetPen(HxPenSolid, 1, lineColours[i]);
        canvas.SetBrush(fillColours[i]);
        if (fill)
            canvas.PolyPolygon(rings);
        else
            for (const std::vector<HxPixelPoint>& ring : rings)
                canvas.Polyline(ring);
    }
    // The selection is painted after all polygons, so the highlight is not covered by a neighbour.
    // The drawer is fetched under a second short lock, and only when there is something selected.
    if (selection.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        selectedDrawer = m_SelectedDrawer;
    }
    selectedDrawer->Begin(canvas);
    for (const int index : selection)
    {
        // Guards the polygon list and fillColours together, as both have one entry per polygon.
        if (index < 0 || static_cast<std::size_t>(index) >= polygons.size())
            continue;
        canvas.SetBrush(fillColours[static_cast<std::size_t>(index)]);
        selectedDrawer->Draw(canvas, polygons[static_cast<std::size_t>(index)], *this, conversion);
    }
    selectedDrawer->End(canvas);
}

void HxPolygonLayer::DrawRect(HxDrawingSurface& /*surface*/, const HxWorldRect& /*rect*/,
                              const HxPixel2WorldCoorConv& /*conversion*/)
{
}

// Loads the legends named in the settings, then the data. Without a reader it returns false, but
// the legends read up to then are already published.
bool HxPolygonLayer::ApplySettings()
{
    const std::string lineFile = GetSetting("linelegendfilename");
    if (!lineFile.empty())
        HxLegendEditing::ReadForLayer(*m_LineLegend, lineFile);
    const std::string fillFile = GetSetting("filllegendfilename");
    if (!fillFile.empty())
        HxLegendEditing::ReadForLayer(*m_FillLegend, fillFile);
    PublishLegends();
    if (!m_Reader)
        return false;
    std::shared_ptr<HxPolygonData> data;
    const bool read = m_Reader->Read(data, 0);
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // What the reader hands back replaces the old data even when it reports failure, so after
        // a failed read the layer no longer shows the former polygons.
        m_Data = data;
        const int count = data ? static_cast<int>(data->GetPolygonCount()) : 0;
        // Drops selected indices that the new data does not have: with 5 polygons, a selection of
        // 2 and 7 becomes just 2. Null data counts as 0 polygons and empties the selection.
        m_Selection.erase(std::remove_if(m_Selection.begin(), m_Selection.end(),
                                         [count](int index) { return index < 0 || index >= count; }),
                          m_Selection.end());
    }
    if (!read)
        return false;
    const bool editable = GetSetting("editable") == "true";
    for (HxMapLegend* legend : {m_LineLegend.get(), m_FillLegend.get()})
    {
        // A layer that is not editable has no selected legend entry. An editable one keeps its
        // entry, or gets the first if it had none.
        if (!editable)
            legend->SetSelectedIndex(-1);
        else if (legend->GetSelectedIndex() < 0)
            legend->SetSelectedIndex(0);
    }
    // Published again because the selected entry has changed since the first publish.
    PublishLegends();
    return true;
}

HxWorldRect HxPolygonLayer::GetExtent() const
{
    const std::shared_ptr<const HxPolygonData> data = GetData();
    return data && data->HasBounds() ? data->GetBounds() : HxWorldRect();
}

bool HxPolygonLayer::ToWorld(const HxPixelPoint& point, double& x, double& y) const
{
    const HxPixel2WorldCoorConv* conversion = GetPixel2WorldCoorConv();
    // Without a conversion there is no world position; x and y stay as they were and the callers
    // treat the point as hitting nothing.
    if (conversion == nullptr)
        return false;
    conversion->Pixel2World(point.x, point.y, x, y);
    return true;
}

std::vector<int> HxPolygonLayer::PolygonsAt(double x, double y) const
{
    std::vector<int> found;
    const std::shared_ptr<const HxPolygonData> data = GetData();
    if (!data)
        return found;
    const std::vector<HxPolygonData::Polygon>& polygons = data->GetPolygons();
    for (std::size_t i = 0; i < polygons.size(); ++i)
        if (PolygonContains(polygons[i], x, y))
            found.push_back(static_cast<int>(i));
    return found;
}

// Returns the lowest index that contains the point. Draw paints the first polygon last, so this is
// also the one seen on top where polygons overlap.
int HxPolygonLayer::HitTest(const HxPixelPoint& point) const
{
    double x = 0.0;
    double y = 0.0;
    if (!ToWorld(point, x, y))
        return -1;
    const std::shared_ptr<const HxPolygonData> data = GetData();
    if (!data)
        return -1;
    const std::vector<HxPolygonData::Polygon>& polygons = data->GetPolygons();
    for (std::size_t i = 0; i < polygons.size(); ++i)
        if (PolygonContains(polygons[i], x, y))
            return static_cast<int>(i);
    return -1;
}

void HxPolygonLayer::OnLButtonDown(unsigned flags, const HxPixelPoint& point)
{
    const std::shared_ptr<const HxPolygonData> data = GetData();
    if ((flags & HxMouseControl) == 0)
    {
        std::vector<int> cleared;
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            // The old selection is swapped out under the lock and its bounds are worked out
            // afterwards, so the area it covered can still be announced once it is gone.
            cleared.swap(m_Selection);
        }
        HxWorldRect bounds;
        // Emitted with m_Mutex released: a receiver that calls back into GetSelection or GetData
        // would otherwise block on the same mutex.
        if (data && !cleared.empty() && SelectionBounds(*data, cleared, bounds))
            SignalAreaChanged().emit(bounds, false);
    }
    // With Control held the block above is skipped, so the hit polygon joins the existing
    // selection instead of replacing it.
    const int hit = HitTest(point);
    if (hit < 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Selection.push_back(hit);
    }
    SignalAreaChanged().emit(GetPolygonBounds(data->GetPolygons()[static_cast<std::size_t>(hit)]), false);
}

void HxPolygonLayer::OnLButtonUp(unsigned /*flags*/, const HxPixelPoint& /*point*/) {}

void HxPolygonLayer::OnLButtonDblClk(unsigned flags, const HxPixelPoint& point)
{
    // Selects first, because EditProperties works on the selection. Without Control that leaves
    // just the polygon under the pointer.
    OnLButtonDown(flags, point);
    EditProperties();
}

void HxPolygonLayer::OnRButtonDown(unsigned /*flags*/, const HxPixelPoint& /*point*/) {}

void HxPolygonLayer::OnContextMenu(const HxPixelPoint& point, std::vector<HxContextMenuItem>& items)
{
    const std::vector<int> selection = GetSelection();
    // With nothing selected no item is added, even if the pointer is over a polygon.
    if (selection.empty())
        return;
    double x = 0.0;
    double y = 0.0;
    const std::shared_ptr<const HxPolygonData> data = GetData();
    // The order matters: ToWorld has to fill x and y before the selected polygons are tested
    // against them.
    const bool inSelection =
        data && ToWorld(point, x, y) &&
        std::any_of(selection.begin(), selection.end(),
                    [&](int index)
                    { return PolygonContains(data->GetPolygons()[static_cast<std::size_t>(index)], x, y); });
    if (!inSelection)
    {
        // A right click outside the selection acts as a plain left click there, so the menu
        // applies to the polygon under the pointer.
        OnLButtonDown(0, point);
        OnLButtonUp(0, point);
    }
    const LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources;
    items.push_back({LanguageString(EditPropertiesString), EditPropertiesCommand});
}

void HxPolygonLayer::OnMouseMove(unsigned /*flags*/, const HxPixelPoint& /*point*/) {}

void HxPolygonLayer::OnKeyDown(unsigned /*key*/, unsigned /*repeatCount*/, unsigned /*flags*/) {}

void HxPolygonLayer::OnContextMenuCommand(unsigned id)
{
    if (id == EditPropertiesCommand)
        EditProperties();
}

void HxPolygonLayer::EditProperties()
{
    const std::vector<int> selection = GetSelection();
    // GetData returns a pointer to const, but the object itself was handed over as non-const in
    // ApplySettings, so it may be changed through this cast. Holding the pointer also keeps the
    // data alive while the dialog is open.
    const std::shared_ptr<HxPolygonData> data = std::const_pointer_cast<HxPolygonData>(GetData());
    // Works on exactly one polygon; with none or several selected nothing opens.
    if (selection.size() != 1 || !data)
        return;
    const std::size_t polygon = static_cast<std::size_t>(selection.front());
    if (polygon >= data->GetPolygonCount())
        return;
    if (!m_PropertiesDialog)
        m_PropertiesDialog = HxPropertiesDlgBase::Create();
    if (!m_PropertiesDialog)
        return;
    HxPropertiesDlgBase::PropertyMap& properties = m_PropertiesDialog->GetProperties();
    // The map belongs to the dialog, which is kept for later calls, so values of the polygon
    // edited before have to go first. The same reference is read again after the dialog closes.
    properties.clear();
    for (std::size_t field = 0; field < data->GetFieldCount(); ++field)
        properties[data->GetFields()[field].name] = data->GetValue(field, polygon);
    m_PropertiesDialog->SetEditable(true);
    {
        const LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources;
        // Any result but 1 leaves the stored values as they were.
        if (m_PropertiesDialog->DoModal() != 1)
            return;
    }
    bool refused = false;
    for (const auto& [name, value] : properties)
    {
        const int field = data->GetFieldIndex(name);
        if (field < 0)
            continue;
        const std::size_t column = static_cast<std::size_t>(field);
        HxProperty stored(value.GetStringValue());
        // The stored value decides the type, so a numeric cell stays numeric even if the dialog
        // returns text. Text that does not parse is refused for that field alone: it keeps its old
        // number while the other fields are still stored.
        if (data->GetValue(column, polygon).IsNumeric())
        {
            double number = value.IsNumeric() ? value.GetDoubleValue() : 0.0;
            if (!value.IsNumeric() && !HxParseNumber(value.GetStringValue(), number))
            {
                refused = true;
                continue;
            }
            stored = HxProperty(number);
        }
        // Pairs with the lock under which Draw and GetToolTipText read values. It is held for one
        // store at a time.
        const std::lock_guard<std::mutex> lock(m_Mutex);
        data->SetValue(column, polygon, stored);
    }
    // Shown once after the loop, however many fields were refused.
    if (refused)
        LandweaveLib::UI::ShowMessageBox("Please enter a number.", "",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}

HxLayerCursor HxPolygonLayer::GetCursor() const
{
    return HxLayerCursor::Arrow();
}

std::string HxPolygonLayer::GetToolTipText(double x, double y)
{
    const std::shared_ptr<const HxPolygonData> data = GetData();
    if (!data)
        return std::string();
    const std::vector<int> found = PolygonsAt(x, y);
    if (found.empty())
        return std::string();
    if (found.size() > 2)
        return "indeterminate";
    int polygon = found.front();
    if (found.size() == 2)
    {
        // Of two polygons the one with fewer rings is taken, and on a tie the second.
        // PolygonContains also counts a point within an inner ring, so for a polygon of 2 rings
        // and a 1-ring polygon lying in its hole, both are found and the 1-ring polygon wins.
        const std::size_t first = data->GetPolygons()[static_cast<std::size_t>(found[0])].size();
        const std::size_t second = data->GetPolygons()[static_cast<std::size_t>(found[1])].size();
        polygon = first < second ? found[0] : found[1];
    }
    int lineField = -1;
    int fillField = -1;
    GetColourFields(*data, lineField, fillField);
    // The text comes from the fill legend, so without a fill field there is none.
    if (fillField < 0)
        return std::string();
    double value = 0.0;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        value = data->GetValue(static_cast<std::size_t>(fillField), static_cast<std::size_t>(polygon))
                    .GetDoubleValue();
    }
    return HxShownLegendText(m_FillLegend->GetString(value));
}

std::string HxPolygonLayer::GetTypeName() const
{
    return "HxPolygonLayer";
}

const HxLayer::HxLayerInfo& HxPolygonLayer::GetInfo() const
{
    return m_Info;
}
