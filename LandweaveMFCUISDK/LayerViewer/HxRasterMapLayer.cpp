/*
 * Shows a raster map as a layer: it draws the cells in legend colours, reports the cell under the
 * mouse and lets the user paint or fill cells. Mouse points go through ToWorld and GetCell to a
 * row and column, and m_Impl, chosen for the map's cell type, does the reading, writing and
 * drawing. The legend exists twice: m_Legend is the one that settings and editing work with, and
 * m_DrawingLegend is a constant copy that DrawRect takes its colours from. After a change to
 * m_Legend, PublishLegend has to run before a redraw, or the old colours are drawn.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "HxNearestPixels.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxResourceManager.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

using LandweaveLib::MapData::HxExtentInfo;

namespace
{
// The bias that puts a point on a cell border into the cell right of or below it.
constexpr double CellBias = 1e-12;
constexpr unsigned NoDataString = 529;
constexpr unsigned short PenCursor = 210;
constexpr unsigned short FloodFillCursor = 211;
} // namespace

HxRasterMapLayer::HxRasterMapLayerInfo::HxRasterMapLayerInfo()
{
    AddEntry("mapname", 0);
    AddEntry("legendfilename", 0);
    AddEntry("editable", 0);
    AddEntry("useradiobuttonlegend", 0);
    AddEntry("visible", 1);
    AddEntry("selectable", 0);
    AddEntry("showtooltiptext", 0);
}

bool HxRasterMapLayer::HxRasterMapLayerInfo::CanOpenFile(const std::string& /*path*/) const
{
    return false;
}

// The layer's constructors need a map, which neither a path nor this info object can supply, so no
// layer is made here.
HxLayer* HxRasterMapLayer::HxRasterMapLayerInfo::CreateLayer() const
{
    return nullptr;
}

HxLayerClassId HxRasterMapLayer::HxRasterMapLayerInfo::GetClassId() const
{
    return HxLayerClassIdFromText("{A09372BB-C9B2-447B-A54D-5ED4310F1438}");
}

// Publishes first, so that a redraw set off by the notification already finds the new colours.
void HxRasterMapLayer::LegendObserver::OnLegendChanged(HxMapLegend* /*legend*/)
{
    m_Layer.PublishLegend();
    m_Layer.NotifyLayerChanged();
}

// A const map comes without a writable pointer, so m_Impl becomes the read-only variant and edits
// change nothing.
HxRasterMapLayer::HxRasterMapLayer(const HxMap* map) : HxRasterMapLayer(map, nullptr) {}

HxRasterMapLayer::HxRasterMapLayer(HxMap* map) : HxRasterMapLayer(map, map) {}

HxRasterMapLayer::HxRasterMapLayer(const HxMap* map, HxMap* writable)
    : m_Map(map), m_Legend(std::make_unique<HxMapLegend>()), m_LegendObserver(*this)
{
    m_Legends.push_back(m_Legend.get());
    m_Legend->AddObserver(&m_LegendObserver);
    // DrawRect dereferences m_DrawingLegend without a null test, so the first copy is made here.
    PublishLegend();
    m_Impl = HxCreateRasterMapLayerImpl(map, writable);
}

HxRasterMapLayer::~HxRasterMapLayer()
{
    SetMapListItemDrawer(nullptr);
}

// Rows count down from the upper edge, columns to the right from the left edge. With an upper edge
// of 100 and cells of 10, y = 75 gives 2.5 and so row 2. The left and upper borders belong to the
// map, the right and lower ones don't. On false, row and col stay as they were.
bool HxRasterMapLayer::GetCell(double x, double y, uint32_t& row, uint32_t& col) const
{
    const HxExtentInfo& extent = m_Impl->GetExtentInfo();
    const double cellSize = extent.GetCellSize();
    // Written as a negation so that a NaN cell size is turned down along with zero and negative
    // ones.
    if (!(cellSize > 0.0))
        return false;
    const double c = std::floor((x - extent.GetXll()) / cellSize + CellBias);
    const double r = std::floor((extent.GetYur() - y) / cellSize + CellBias);
    // The bias also guards the counts against rounding: a width of 0.3 with cells of 0.1 divides
    // to 2.9999999999999996, which would floor to 2 columns instead of 3.
    const double nCols = std::floor((extent.GetXur() - extent.GetXll()) / cellSize + CellBias);
    const double nRows = std::floor((extent.GetYur() - extent.GetYll()) / cellSize + CellBias);
    // The counts come from the extent; the cells held bound them too, so that no read leaves the map.
    if (!(c >= 0.0 && c < nCols && c < m_Impl->NCols() && r >= 0.0 && r < nRows && r < m_Impl->NRows()))
        return false;
    row = static_cast<uint32_t>(r);
    col = static_cast<uint32_t>(c);
    return true;
}

std::string HxRasterMapLayer::GetCellText(uint32_t row, uint32_t col)
{
    double value = 0.0;
    if (!m_Impl->GetValue(value, row, col))
        return HxResourceManagerSingleton::Instance().GetString(NoDataString);
    if (m_Legend->IsNumeric())
    {
        // The classic locale gives a decimal point whatever the global locale is, and 15 digits
        // show a double of 0.1 as 0.1, where 17 would show 0.10000000000000001.
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text.precision(15);
        text << value;
        return text.str();
    }
    return HxShownLegendText(m_Legend->GetString(value));
}

std::vector<HxMapLegend*> HxRasterMapLayer::GetLegends() const
{
    return HxLayer::GetLegends();
}

HxLegendDataProvider* HxRasterMapLayer::GetLegendDataProvider(int /*index*/)
{
    return m_Impl->CreateLegendDataProvider();
}

void HxRasterMapLayer::Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion)
{
    DrawRect(surface, conversion.GetWorldRect(), conversion);
}

// Cuts the world rectangle to the map's extent and expresses the rest twice, as target pixels and
// as fractional rows and columns. On a map starting at x = 0 with cells of 10, a cut from 25 to 65
// gives colStart 2.5 and colEnd 6.5.
void HxRasterMapLayer::DrawRect(HxDrawingSurface& surface, const HxWorldRect& rect,
                                const HxPixel2WorldCoorConv& conversion)
{
    const HxExtentInfo& extent = m_Impl->GetExtentInfo();
    const double cellSize = extent.GetCellSize();
    if (!(cellSize > 0.0) || !conversion.IsInitialized())
        return;
    const double left = std::max(rect.left, extent.GetXll());
    const double right = std::min(rect.right, extent.GetXur());
    const double bottom = std::max(rect.bottom, extent.GetYll());
    const double top = std::min(rect.top, extent.GetYur());
    if (!(left < right && bottom < top))
        return;
    const HxPixelRect target = HxNearestPixels(conversion, HxWorldRect(left, top, right, bottom));
    const double rowStart = (extent.GetYur() - top) / cellSize;
    const double colStart = (left - extent.GetXll()) / cellSize;
    const double rowEnd = (extent.GetYur() - bottom) / cellSize;
    const double colEnd = (right - extent.GetXll()) / cellSize;
    // Holding the shared pointer keeps this copy alive until drawing ends, even if PublishLegend
    // swaps in another one meanwhile.
    const std::shared_ptr<const HxMapLegend> legend = GetDrawingLegend();
    m_Impl->Draw(surface, conversion.GetPixelRect(), *legend, target, rowStart, colStart, rowEnd, colEnd);
}

bool HxRasterMapLayer::ApplySettings()
{
    const std::string legendFile = GetSetting("legendfilename");
    HxLegendEditing::ReadForLayer(*m_Legend, legendFile);
    m_Legend->SetName(GetSetting("mapname"));
    // Editable preselects the first class; otherwise the index is -1, for which GetEditValue fails
    // and Edit does nothing.
    const bool editable = GetSetting("editable") == "true";
    m_Legend->SetSelectedIndex(editable ? 0 : -1);
    m_EditMode = 0;
    PublishLegend();
    return true;
}

HxWorldRect HxRasterMapLayer::GetExtent() const
{
    const HxExtentInfo& extent = m_Impl->GetExtentInfo();
    return HxWorldRect(extent.GetXll(), extent.GetYur(), extent.GetXur(), extent.GetYll());
}

double HxRasterMapLayer::GetCellSize() const
{
    return m_Impl->GetExtentInfo().GetCellSize();
}

bool HxRasterMapLayer::ToWorld(const HxPixelPoint& point, double& x, double& y) const
{
    const HxPixel2WorldCoorConv* conversion = GetPixel2WorldCoorConv();
    if (conversion == nullptr)
        return false;
    conversion->Pixel2World(point.x, point.y, x, y);
    return true;
}

// Takes the middle of the selected class as the value to write: a class from 10 to 20 writes 15.
bool HxRasterMapLayer::GetEditValue(double& value) const
{
    const int index = m_Legend->GetSelectedIndex();
    if (index < 0 || index >= m_Legend->GetNClasses())
        return false;
    value = (m_Legend->GetLo(index) + m_Legend->GetHi(index)) / 2.0;
    return true;
}

void HxRasterMapLayer::Edit(int mode, uint32_t row, uint32_t col)
{
    double value = 0.0;
    if (!GetEditValue(value))
        return;
    bool changed = false;
    if (mode == 1)
        changed = m_Impl->SetValue(row, col, value);
    else if (mode == 2)
        changed = m_Impl->FloodFill(row, col, value);
    // The workers return false for a cell that already holds the value, so dragging within one
    // cell causes no repeated notifications.
    if (changed)
    {
        m_Modified = true;
        NotifyLayerChanged();
    }
}

void HxRasterMapLayer::OnLButtonDown(unsigned /*flags*/, const HxPixelPoint& point)
{
    if (m_EditMode == 0)
        return;
    double x = 0.0;
    double y = 0.0;
    uint32_t row = 0;
    uint32_t col = 0;
    if (ToWorld(point, x, y) && GetCell(x, y, row, col))
        Edit(m_EditMode, row, col);
    // Set even if the press missed the map, so that a stroke can begin outside and paint once it
    // enters. Mode 2 leaves it alone and fills once per press.
    if (m_EditMode == 1)
        m_Painting = true;
}

void HxRasterMapLayer::OnLButtonUp(unsigned /*flags*/, const HxPixelPoint& /*point*/)
{
    m_Painting = false;
}

void HxRasterMapLayer::OnLButtonDblClk(unsigned /*flags*/, const HxPixelPoint& point)
{
    double x = 0.0;
    double y = 0.0;
    if (!ToWorld(point, x, y))
        return;
    const HxExtentInfo& extent = m_Impl->GetExtentInfo();
    // All four borders count as inside here, unlike in GetCell.
    if (extent.GetXll() <= x && x <= extent.GetXur() && extent.GetYll() <= y && y <= extent.GetYur())
        m_SignalDoubleClick.emit();
}

void HxRasterMapLayer::OnRButtonDown(unsigned /*flags*/, const HxPixelPoint& /*point*/) {}

void HxRasterMapLayer::OnContextMenu(const HxPixelPoint& /*point*/, std::vector<HxContextMenuItem>& /*items*/)
{
}

void HxRasterMapLayer::OnMouseMove(unsigned /*flags*/, const HxPixelPoint& point)
{
    double x = 0.0;
    double y = 0.0;
    uint32_t row = 0;
    uint32_t col = 0;
    if (!ToWorld(point, x, y) || !GetCell(x, y, row, col))
        return;
    // Sent before the stroke below is painted, so the text shows the cell's value before this
    // move.
    m_SignalCellInfo.emit(row, col, GetCellText(row, col));
    if (m_Painting && m_EditMode == 1)
        Edit(1, row, col);
}

void HxRasterMapLayer::OnKeyDown(unsigned /*key*/, unsigned /*repeatCount*/, unsigned /*flags*/) {}

void HxRasterMapLayer::OnContextMenuCommand(unsigned /*id*/) {}

HxLayerCursor HxRasterMapLayer::GetCursor() const
{
    switch (m_EditMode)
    {
    case 0:
        return HxLayerCursor::Arrow();
    case 1:
        return HxLayerCursor::Resource(PenCursor);
    case 2:
        return HxLayerCursor::Resource(FloodFillCursor);
    default:
        return HxLayerCursor::None();
    }
}

std::string HxRasterMapLayer::GetToolTipText(double x, double y)
{
    uint32_t row = 0;
    uint32_t col = 0;
    if (!GetCell(x, y, row, col))
        return std::string();
    return GetCellText(row, col);
}

std::string HxRasterMapLayer::GetTypeName() const
{
    return "HxRasterMapLayer";
}

const HxLayer::HxLayerInfo& HxRasterMapLayer::GetInfo() const
{
    return m_Info;
}

// The legend is copied before the lock is taken, so GetDrawingLegend waits for no more than the
// pointer swap.
void HxRasterMapLayer::PublishLegend()
{
    auto copy = std::make_shared<const HxMapLegend>(*m_Legend);
    const std::lock_guard<std::mutex> lock(m_DrawingLegendMutex);
    m_DrawingLegend = std::move(copy);
}

std::shared_ptr<const HxMapLegend> HxRasterMapLayer::GetDrawingLegend() const
{
    const std::lock_guard<std::mutex> lock(m_DrawingLegendMutex);
    return m_DrawingLegend;
}
