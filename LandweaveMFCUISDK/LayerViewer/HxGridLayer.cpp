/*
 * Shows a grid of numbers as a map layer coloured by a legend, and lets the user edit its cells
 * with the mouse. ApplySettings reads the data from the source, places it in the world and
 * publishes a copy of the legend; Draw then hands the work to the current drawer, which asks for
 * that copy and colours the cells. m_DataMutex guards the grid data while it is drawn or replaced,
 * and m_Mutex guards the drawer, the published legend and the colour cache. Draw takes m_DataMutex
 * first and m_Mutex briefly inside it, so code that holds m_Mutex must not wait for m_DataMutex.
 * Mouse events are converted to world coordinates, then to a cell, and end in commands or signals.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"

#include "HxNumberText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendItemPainter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"

#include "LandweaveLib/HxResourceManager.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>

using LandweaveMFCUISDK::LayerViewer::HxCommand;
using LandweaveMFCUISDK::LayerViewer::HxCommandGroup;
using LandweaveMFCUISDK::LayerViewer::HxGridLayerFloodFillCommand;
using LandweaveMFCUISDK::LayerViewer::HxGridLayerPenToolCommand;

namespace
{
constexpr unsigned GridNoDataString = 529;
constexpr uint32_t WhiteColour = 0x00FFFFFFu;
// Bounds both the map of one drawing and the layer's own cache, so a grid of mostly distinct
// values cannot fill the memory with colours.
constexpr std::size_t ColourCacheLimit = 4096;
constexpr unsigned LeftButton = 1;

// The shortest text that reads back as the same number.
std::string NumberText(double value)
{
    for (int precision = 15; precision <= 17; ++precision)
    {
        std::ostringstream text;
        // The classic locale writes a dot as decimal sign whatever the global locale is.
        text.imbue(std::locale::classic());
        text.precision(precision);
        text << value;
        double back = 0.0;
        // Seventeen digits identify any IEEE double, so the last pass returns without a check. 0.1
        // is done at 15 digits, while 0.1 + 0.2 needs all 17 and gives 0.30000000000000004.
        if (precision == 17 || (HxParseNumber(text.str(), back) && back == value))
            return text.str();
    }
    return std::string();
}

// The colours of one drawing: a copy of the legend and a small cache of its own, so that cells are
// coloured without taking the layer's lock.
class DrawingColours
{
public:
    // Sharing the published legend keeps it alive until the drawing ends, even if PublishLegend
    // replaces it meanwhile.
    DrawingColours(std::shared_ptr<const HxMapLegend> legend, const HxGridData& data)
        : m_Legend(std::move(legend)), m_HasNoData(data.HasNoDataValue()), m_NoData(data.GetNoDataValue())
    {
    }

    uint32_t operator()(double value)
    {
        // The no-data test comes before the caches and the legend, so a no-data cell is white even
        // if a class would cover its number.
        if (m_HasNoData && value == m_NoData)
            return WhiteColour;
        // Neighbouring cells often hold equal values, and this answers them without hashing.
        if (m_HasLast && value == m_LastValue)
            return m_LastColour;
        // Values met before are found by their bits in a table of one place each: a search through
        // the short list costs a branch that the processor cannot foresee for every value. A value
        // keeps the colour that the list gave it the first time, as the list would again.
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // The product's top 8 bits choose one of 256 slots. Two values may share a slot, so the
        // stored bits are compared before its colour is used.
        Slot& slot = m_Slots[(bits * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits)];
        const uint32_t colour = slot.filled && slot.bits == bits ? slot.colour : Look(value, bits, slot);
        m_HasLast = !std::isnan(value);
        m_LastValue = value;
        m_LastColour = colour;
        return colour;
    }

private:
    struct Slot
    {
        uint64_t bits = 0;
        uint32_t colour = 0;
        // Needed because the bits of 0.0 are all zero: without it an empty slot would pass for a
        // stored 0.0.
        bool filled = false;
    };
    static constexpr int SlotBits = 8;

    // The colour of a value not in the table, which then holds it. Kept out of line, so that the
    // look-up in the table is inlined where cells are drawn.
    [[gnu::noinline]] uint32_t Look(double value, uint64_t bits, Slot& slot)
    {
        // Replaces whatever the slot held. The displaced value is normally still in the short list
        // or in m_Cache, so meeting it again costs a search but no call of the legend.
        uint32_t colour = 0;
        if (!Find(value, colour))
        {
            colour = m_Legend->GetColor(value);
            Remember(value, colour);
        }
        // Not-a-number is never remembered: it equals no value, itself included.
        if (value == value)
            slot = Slot{bits, colour, true};
        return colour;
    }

    // A few values are searched in a short list before the table: a legend of classes seldom
    // shows more.
    bool Find(double value, uint32_t& colour) const
    {
        // Comparison is by value and not by bits, so -0.0 finds the colour remembered for 0.0
        // although the two use different bits in the table.
        for (std::size_t i = 0; i < m_FewCount; ++i)
            if (m_FewValues[i] == value)
            {
                colour = m_FewColours[i];
                return true;
            }
        const auto found = m_Cache.find(value);
        if (found == m_Cache.end())
            return false;
        colour = found->second;
        return true;
    }

    // Expects a value that Find has just missed, otherwise the short list would hold it twice. The
    // first 16 values go to the short list and the next 4096 to the map; later ones are left to
    // the legend whenever their slot has been taken over.
    void Remember(double value, uint32_t colour)
    {
        if (std::isnan(value))
            return;
        if (m_FewCount < FewValues)
        {
            m_FewValues[m_FewCount] = value;
            m_FewColours[m_FewCount++] = colour;
        }
        else if (m_Cache.size() < ColourCacheLimit)
            m_Cache.emplace(value, colour);
    }

    static constexpr std::size_t FewValues = 16;
    std::shared_ptr<const HxMapLegend> m_Legend;
    bool m_HasNoData;
    double m_NoData;
    // Keeps the initial 0.0 in m_LastValue from matching a real 0.0 before any colour is known.
    bool m_HasLast = false;
    double m_LastValue = 0.0;
    uint32_t m_LastColour = 0;
    double m_FewValues[FewValues] = {};
    uint32_t m_FewColours[FewValues] = {};
    // Entries from this index on are still zero and must not be searched, as they would match the
    // value 0.0.
    std::size_t m_FewCount = 0;
    std::unordered_map<double, uint32_t> m_Cache;
    std::array<Slot, std::size_t{1} << SlotBits> m_Slots{};
};

// World units per pixel across and down; false for a view without size.
bool UnitsPerPixel(const HxPixel2WorldCoorConv& conversion, double& unitsX, double& unitsY)
{
    const HxWorldRect& world = conversion.GetWorldRect();
    const HxPixelRect& pixels = conversion.GetPixelRect();
    // The lower bound of 1 avoids a division by zero for an empty pixel rectangle. A world width
    // of 1000 over 500 pixels gives 2 units per pixel.
    unitsX = world.Width() / std::max(pixels.right - pixels.left, 1);
    unitsY = world.Height() / std::max(pixels.bottom - pixels.top, 1);
    return unitsX > 0.0 && unitsY > 0.0;
}

// A world coordinate as a pixel edge of the view, kept within a margin around the surface so that far
// cells neither overflow nor reach into it.
int PixelEdge(double world, double origin, double pixelsPerUnit, int pixelOrigin, int limit)
{
    // Going down, callers pass a negative pixelsPerUnit, since world y grows upwards and pixel y
    // downwards. With origin 10, half a pixel per unit and pixel origin 0, world 30 gives pixel
    // 10. The clamp has to precede the rounding, because a far cell could give a number that no
    // int holds.
    const double pixel = pixelOrigin + (world - origin) * pixelsPerUnit;
    return static_cast<int>(std::lround(std::clamp(pixel, -1.0, static_cast<double>(limit) + 1.0)));
}

// The legend list blends the swatches of grid layers that draw through the transparent drawer.
bool DrawsTransparently(const HxLayer& layer)
{
    // The cast of the reference's address gives null for other kinds of layer, which then count as
    // opaque.
    const auto* grid = dynamic_cast<const HxGridLayer*>(&layer);
    return grid != nullptr &&
           dynamic_cast<const HxGridLayerDrawerTransparancy24Bit*>(&grid->GetDrawer()) != nullptr;
}

} // namespace

HxGridData::~HxGridData() = default;

HxGridDataSource::~HxGridDataSource() = default;

HxGridLayerDrawer::~HxGridLayerDrawer() = default;

// Clips the rectangle to the surface, so callers may pass edges from the margin that PixelEdge
// allows. Right and bottom are exclusive, and an empty rectangle writes nothing. Pixel access must
// already have begun.
void HxGridLayerDrawerSolidRect::FillRun(HxDrawingSurface& surface, const HxPixelRect& rect, uint32_t colour)
{
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, surface.GetWidth());
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, surface.GetHeight());
    if (left >= right)
        return;
    const uint32_t pixel = HxColourToPixel(colour);
    for (int y = top; y < bottom; ++y)
    {
        // Runs of a cell or two are the common case at one cell a pixel: stored one by one.
        uint32_t* row = surface.Row(y);
        for (int x = left; x < right; ++x)
            row[x] = pixel;
    }
}

// Finds the visible cells and then takes one of two ways: cells of a pixel or more are painted as
// rectangles, smaller ones are sampled once per pixel. Pixels outside the grid keep what the
// surface held before. The grid data must not be replaced meanwhile, which HxGridLayer::Draw
// ensures by holding m_DataMutex.
void HxGridLayerDrawerSolidRect::Draw(HxDrawingSurface& surface, HxGridLayer& layer,
                                      const HxPixel2WorldCoorConv& conversion)
{
    const HxGridData* data = layer.GetGridData();
    if (data == nullptr || !conversion.IsInitialized())
        return;
    double xll = 0.0;
    double yll = 0.0;
    double cellSize = 0.0;
    int32_t nRows = 0;
    data->converter.GetXllYllCellSizeNRows(xll, yll, cellSize, nRows);
    const int rows = std::min<int>(data->NRows(), nRows);
    const int cols = data->NCols();
    // Written as a negation so that a cell size that is not a number is refused too.
    if (!(cellSize > 0.0) || rows <= 0 || cols <= 0)
        return;
    const HxWorldRect& world = conversion.GetWorldRect();
    const HxPixelRect& pixels = conversion.GetPixelRect();
    double unitsX = 0.0;
    double unitsY = 0.0;
    if (!UnitsPerPixel(conversion, unitsX, unitsY))
        return;
    // Row 0 is the topmost row, so rows are measured down from here: a yll of 100 with 10 rows of
    // 25 gives 350.
    const double top = yll + rows * cellSize;
    // The cells that the view shows.
    const int firstCol =
        static_cast<int>(std::clamp(std::floor((world.left - xll) / cellSize), 0.0, double(cols)));
    // Rounding outwards takes in cells that are only partly visible, and the last index is
    // exclusive. With xll 0 and cells of 25, a view from 60 to 130 gives columns 2 up to but not
    // including 6. Clamping comes before the cast so that a distant view cannot overflow an int.
    const int lastCol =
        static_cast<int>(std::clamp(std::ceil((world.right - xll) / cellSize), 0.0, double(cols)));
    const int firstRow =
        static_cast<int>(std::clamp(std::floor((top - world.top) / cellSize), 0.0, double(rows)));
    const int lastRow =
        static_cast<int>(std::clamp(std::ceil((top - world.bottom) / cellSize), 0.0, double(rows)));
    if (firstCol >= lastCol || firstRow >= lastRow)
        return;

    DrawingColours colourOf(layer.GetDrawingLegend(), *data);
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    // Must be matched by EndPixelAccess at the end of the method; nothing in between returns
    // early.
    surface.BeginPixelAccess();
    if (cellSize / unitsX >= 1.0 && cellSize / unitsY >= 1.0)
    {
        // Cells at least a pixel wide: one rectangle per run of equal colour in a row.
        std::vector<int> edges(static_cast<std::size_t>(lastCol - firstCol + 1));
        // There is one edge more than there are columns, and adjacent cells share theirs, so
        // rounding leaves neither gaps nor overlaps. Cells 2.5 pixels wide starting at 0 have the
        // edges 0, 3, 5 and 8.
        for (int c = firstCol; c <= lastCol; ++c)
            edges[static_cast<std::size_t>(c - firstCol)] =
                PixelEdge(xll + c * cellSize, world.left, 1.0 / unitsX, pixels.left, width);
        // The drawers of this library fill runs as `FillRun` of this class does: they write each
        // row of cells straight into the first pixel row it covers and copy that to the others,
        // which gives the same pixels without a call per run (at one cell a pixel a run is mostly
        // one cell). A derived drawer's own `FillRun` is called for every run.
        const bool ownRuns = typeid(*this) == typeid(HxGridLayerDrawerSolidRect) ||
                             typeid(*this) == typeid(HxGridLayerDrawerTransparancy24Bit);
        // The edges may lie one pixel outside the surface, hence the clipping before they index a
        // row.
        const int spanLeft = std::max(edges.front(), 0);
        const int spanRight = std::min(edges.back(), width);
        for (int r = firstRow; r < lastRow; ++r)
        {
            const int y0 = PixelEdge(top - r * cellSize, world.top, -1.0 / unitsY, pixels.top, height);
            const int y1 = PixelEdge(top - (r + 1) * cellSize, world.top, -1.0 / unitsY, pixels.top, height);
            // Rows beyond the surface end here, as both of their edges are clamped to the same
            // value.
            if (y1 <= y0)
                continue;
            if (ownRuns)
            {
                const int firstY = std::max(y0, 0);
                const int endY = std::min(y1, height);
                if (firstY >= endY || spanLeft >= spanRight)
                    continue;
                uint32_t* line = surface.Row(firstY);
                for (int c = firstCol; c < lastCol; ++c)
                {
                    const int left = std::max(edges[static_cast<std::size_t>(c - firstCol)], 0);
                    const int right = std::min(edges[static_cast<std::size_t>(c - firstCol) + 1], width);
                    if (left >= right)
                        continue;
                    const uint32_t pixel = HxColourToPixel(colourOf(data->GetValue(r, c)));
                    if (right - left == 1)
                        line[left] = pixel;
                    else
                        std::fill(line + left, line + right, pixel);
                }
                // Only the span of the grid is copied, so the pixels beside it stay untouched. The
                // first line is complete within the span, because each cell begins where the one
                // before it ends.
                for (int y = firstY + 1; y < endY; ++y)
                    std::memcpy(surface.Row(y) + spanLeft, line + spanLeft,
                                static_cast<std::size_t>(spanRight - spanLeft) * sizeof(uint32_t));
                continue;
            }
            int runStart = firstCol;
            uint32_t runColour = colourOf(data->GetValue(r, firstCol));
            for (int c = firstCol + 1; c <= lastCol; ++c)
            {
                // One step past the last column the complement stands in for a colour. It always
                // differs from runColour, so the last run of the row is filled as well.
                const uint32_t colour = c < lastCol ? colourOf(data->GetValue(r, c)) : ~runColour;
                if (colour == runColour)
                    continue;
                FillRun(surface,
                        HxPixelRect{edges[static_cast<std::size_t>(runStart - firstCol)], y0,
                                    edges[static_cast<std::size_t>(c - firstCol)], y1},
                        runColour);
                runStart = c;
                runColour = colour;
            }
        }
    }
    else
    {
        // Cells smaller than pixels: each pixel shows the cell under its centre.
        std::vector<int> colOfPixel(static_cast<std::size_t>(std::max(width, 0)), -1);
        for (int x = 0; x < width; ++x)
        {
            // The half moves from the pixel's edge to its centre. With world.left and xll at 0, 10
            // units per pixel and cells of 4, pixel 3 has its centre at 35 and shows column 8. The
            // columns are worked out once, as they are the same for every pixel row.
            const double wx = world.left + (x - pixels.left + 0.5) * unitsX;
            const double c = std::floor((wx - xll) / cellSize);
            if (c >= 0.0 && c < cols)
                colOfPixel[static_cast<std::size_t>(x)] = static_cast<int>(c);
        }
        for (int y = 0; y < height; ++y)
        {
            const double wy = world.top - (y - pixels.top + 0.5) * unitsY;
            const double r = std::floor((top - wy) / cellSize);
            // The range is tested on the double, before the cast, and the negation also skips a
            // row that is not a number.
            if (!(r >= 0.0 && r < rows))
                continue;
            const int row = static_cast<int>(r);
            uint32_t* line = surface.Row(y);
            for (int x = 0; x < width; ++x)
            {
                const int col = colOfPixel[static_cast<std::size_t>(x)];
                if (col >= 0)
                    line[x] = HxColourToPixel(colourOf(data->GetValue(row, col)));
            }
        }
    }
    surface.EndPixelAccess();
}

void HxGridLayerDrawerSolidRect::DrawCell(HxDrawingSurface& surface, HxGridLayer& layer, const HxRowCol& cell,
                                          const HxPixel2WorldCoorConv& conversion)
{
    const HxGridData* data = layer.GetGridData();
    if (data == nullptr || !conversion.IsInitialized() || cell.row < 0 || cell.col < 0 ||
        cell.row >= data->NRows() || cell.col >= data->NCols())
        return;
    // The corners are the lower left and the upper right of the cell: the lower edge of a row is
    // the upper edge of the row after it.
    const HxWorldRect rect =
        data->converter.RowCol2World(HxRowCol(cell.row + 1, cell.col), HxRowCol(cell.row, cell.col + 1));
    const HxWorldRect& world = conversion.GetWorldRect();
    const HxPixelRect& pixels = conversion.GetPixelRect();
    double unitsX = 0.0;
    double unitsY = 0.0;
    if (!UnitsPerPixel(conversion, unitsX, unitsY))
        return;
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    HxPixelRect target{PixelEdge(rect.left, world.left, 1.0 / unitsX, pixels.left, width),
                       PixelEdge(rect.top, world.top, -1.0 / unitsY, pixels.top, height),
                       PixelEdge(rect.right, world.left, 1.0 / unitsX, pixels.left, width),
                       PixelEdge(rect.bottom, world.top, -1.0 / unitsY, pixels.top, height)};
    // A cell smaller than a pixel still shows as one.
    target.right = std::max(target.right, target.left + 1);
    // For a cell left of or above the view both edges are clamped to -1, so the widened target
    // runs from -1 to 0 and FillRun clips it away. Without that margin a cell outside the view
    // would leave a line at the border.
    target.bottom = std::max(target.bottom, target.top + 1);
    DrawingColours colourOf(layer.GetDrawingLegend(), *data);
    surface.BeginPixelAccess();
    FillRun(surface, target, colourOf(data->GetValue(cell)));
    surface.EndPixelAccess();
}

// The pointer is used by the other methods without a test, so it must not be null.
HxGridDataProvider::HxGridDataProvider(const HxGridData* data) : m_Data(data) {}

uint64_t HxGridDataProvider::GetNumberOfValues()
{
    const int rows = std::max(m_Data->NRows(), 0);
    const int cols = std::max(m_Data->NCols(), 0);
    // Both factors are widened before the product: 70000 rows by 70000 columns make 4.9 billion,
    // more than 32 bits hold.
    if (!m_Data->HasNoDataValue())
        return static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    const double noData = m_Data->GetNoDataValue();
    uint64_t count = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (m_Data->GetValue(r, c) != noData)
                ++count;
    return count;
}

// Appends to the vector without clearing it. In a grid without a no-data value, -DBL_MAX is the
// number left out.
bool HxGridDataProvider::GetValues(std::vector<double>& values)
{
    const double skipped = m_Data->HasNoDataValue() ? m_Data->GetNoDataValue() : -DBL_MAX;
    const int rows = m_Data->NRows();
    const int cols = m_Data->NCols();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const double value = m_Data->GetValue(r, c);
            if (value != skipped)
                values.push_back(value);
        }
    values.shrink_to_fit();
    return true;
}

// Appends the smallest and then the largest value and returns their cells in the same order. The
// comparisons are strict, so among equal values the first in row order is reported. If no value
// counts, DBL_MAX and -DBL_MAX are appended and both cells are (0, 0).
std::pair<HxRowCol, HxRowCol> HxGridDataProvider::GetMinMax(std::vector<double>& values) const
{
    const double skipped = m_Data->HasNoDataValue() ? m_Data->GetNoDataValue() : -DBL_MIN;
    double smallest = DBL_MAX;
    double largest = -DBL_MAX;
    HxRowCol smallestCell(0, 0);
    HxRowCol largestCell(0, 0);
    const int rows = m_Data->NRows();
    const int cols = m_Data->NCols();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const double value = m_Data->GetValue(r, c);
            if (value == skipped)
                continue;
            if (value < smallest)
            {
                smallest = value;
                smallestCell = HxRowCol(r, c);
            }
            // Not an else branch: the first value counted usually has to set both extremes.
            if (value > largest)
            {
                largest = value;
                largestCell = HxRowCol(r, c);
            }
        }
    values.push_back(smallest);
    values.push_back(largest);
    return {smallestCell, largestCell};
}

// Fills the vector with the two extremes followed by a random choice of other values in row order,
// in one pass and without a copy of the grid. numberOfValues should be the count of values that
// are not no-data, since the chances are computed from it.
bool HxGridDataProvider::GetRandomSample(std::vector<double>& values, unsigned sampleSize,
                                         unsigned numberOfValues)
{
    values.clear();
    if (sampleSize > 536870911u)
        throw std::length_error("vector<T> too long");
    values.reserve(sampleSize);
    const std::pair<HxRowCol, HxRowCol> extremes = GetMinMax(values);
    // The extremes are already in, so a sample size of 0, 1 or 2 returns exactly these two.
    if (values.size() >= sampleSize)
        return true;
    uint32_t seed = 0;
    // A given seed makes the sample repeatable; otherwise the microseconds since midnight, cut to
    // 32 bits, are used.
    if (m_Seed)
        seed = *m_Seed;
    else
    {
        const boost::posix_time::ptime now = boost::posix_time::microsec_clock::local_time();
        seed = static_cast<uint32_t>(static_cast<uint64_t>(now.time_of_day().total_microseconds()));
    }
    boost::random::mt19937 generator(seed);
    boost::random::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double skipped = m_Data->HasNoDataValue() ? m_Data->GetNoDataValue() : -DBL_MIN;
    const int rows = m_Data->NRows();
    const int cols = m_Data->NCols();
    // Candidates are the values other than the two extremes already taken.
    const int64_t candidates = static_cast<int64_t>(numberOfValues) - 2;
    int64_t seen = 0;
    for (int r = 0; r < rows && values.size() < sampleSize; ++r)
        for (int c = 0; c < cols && values.size() < sampleSize; ++c)
        {
            const HxRowCol cell(r, c);
            // The extremes are skipped by cell and not by value, so other cells with an equal
            // value can still be drawn.
            if ((r == extremes.first.row && c == extremes.first.col) ||
                (r == extremes.second.row && c == extremes.second.col))
                continue;
            const double value = m_Data->GetValue(cell);
            if (value == skipped)
                continue;
            // Each candidate is taken with the chance needed / left, which gives all of them the
            // same chance overall. For 12 out of 100 values, 10 are needed from 98 candidates: the
            // first is taken with 10/98, and if it is passed over, the second with 10/97.
            const int64_t needed = static_cast<int64_t>(sampleSize) - static_cast<int64_t>(values.size());
            const int64_t left = candidates - seen;
            ++seen;
            // Where no more cells are left than values are needed, each is taken.
            if (left <= needed ||
                uniform(generator) < static_cast<double>(needed) / static_cast<double>(left))
                values.push_back(value);
        }
    return true;
}

HxGridLayer::HxGridLayerInfo::HxGridLayerInfo()
{
    // The constructor, ApplySettings and the mouse handlers use some of these names as literal
    // text, so a renamed entry has to be changed there too.
    AddEntry("mapname", 0);
    AddEntry("mapdatafilename", 0);
    AddEntry("legendfilename", 0);
    AddEntry("editable", 0);
    AddEntry("useradiobuttonlegend", 0);
    AddEntry("xll", 0);
    AddEntry("yll", 0);
    AddEntry("cellsize", 0);
    AddEntry("visible", 1);
    AddEntry("transparancy", 2);
    AddEntry("selectable", 0);
    AddEntry("unit", 0);
    AddEntry("showtooltiptext", 0);
}

bool HxGridLayer::HxGridLayerInfo::CanOpenFile(const std::string& path) const
{
    // Only the last extension counts and the comparison is exact: "dem.asc" is accepted, "dem.ASC"
    // is not. The file itself is not opened.
    const std::string extension = boost::filesystem::path(path).extension().string();
    return extension == ".asc" || extension == ".rst" || extension == ".img";
}

HxLayer* HxGridLayer::HxGridLayerInfo::CreateLayer() const
{
    // The caller takes over the new layer.
    return new HxGridLayer;
}

HxLayerClassId HxGridLayer::HxGridLayerInfo::GetClassId() const
{
    return HxLayerClassIdFromText("{A09372BB-C9B2-447B-A54D-5ED4310F1437}");
}

void HxGridLayer::LegendObserver::OnLegendChanged(HxMapLegend* /*legend*/)
{
    // The copy is published before the notification, so that a redraw it causes already uses the
    // new colours.
    m_Layer.PublishLegend();
    m_Layer.NotifyLayerChanged();
}

HxGridLayer::HxGridLayer()
    : m_Drawer(std::make_shared<HxGridLayerDrawerSolidRect>()), m_Legend(std::make_unique<HxMapLegend>()),
      m_LegendObserver(*this)
{
    SetMapListItemDrawer(new HxMapListItemDrawerNameOnly(this));
    m_Legends.push_back(m_Legend.get());
    m_Legend->AddObserver(&m_LegendObserver);
    // Drawing and GetCellColour use the published legend without testing for null, so a first copy
    // has to exist before the layer is used.
    PublishLegend();
    SetSetting("visible", "true");
    SetSetting("useradiobuttonlegend", "true");
    // Installed by every layer, not once: the legend list may have been given another test since.
    HxLegendItemPainter::SetTransparentDrawerTest(&DrawsTransparently);
}

HxGridLayer::~HxGridLayer()
{
    SetMapListItemDrawer(nullptr);
    // The handlers are disconnected first, since they point to this layer. Taking the lock then
    // waits for a drawing in progress, and m_GridData is cleared before the source releases the
    // data behind it.
    m_CellChangedConnection.disconnect();
    m_DataChangedConnection.disconnect();
    const std::lock_guard<std::mutex> lock(m_DataMutex);
    m_GridData = nullptr;
    if (m_Source)
        m_Source->ReleaseData();
    m_Source.reset();
}

// Swaps the source but reads nothing: the layer has no data until ApplySettings is called. The
// lock keeps the old data in place until a running drawing has finished with it.
void HxGridLayer::SetGridDataSource(std::unique_ptr<HxGridDataSource> source)
{
    m_CellChangedConnection.disconnect();
    m_DataChangedConnection.disconnect();
    const std::lock_guard<std::mutex> lock(m_DataMutex);
    m_GridData = nullptr;
    if (m_Source)
        m_Source->ReleaseData();
    m_Source = std::move(source);
}

// Takes no lock, because the drawers call it while Draw already holds m_DataMutex, and locking
// that again would hang. The pointer is good only until SetGridDataSource, ApplySettings or the
// destructor replaces the data.
HxGridData* HxGridLayer::GetGridData() const
{
    return m_GridData;
}

void HxGridLayer::SetToolMode(int mode)
{
    m_ToolMode = mode;
    const auto found = m_Factories.find(mode);
    // A mode without a factory gets an empty one, which OnLButtonDown tests before the call.
    m_CustomFactory = found != m_Factories.end() ? found->second : CommandFactory();
}

void HxGridLayer::SetCommandFactory(int mode, CommandFactory factory)
{
    m_Factories[mode] = std::move(factory);
    // m_CustomFactory is a copy, so a factory set for the active mode must be passed on at once.
    if (mode == m_ToolMode)
        m_CustomFactory = m_Factories[mode];
}

void HxGridLayer::SetDrawer(std::unique_ptr<HxGridLayerDrawer> drawer)
{
    // Null is ignored, so m_Drawer always holds a drawer and Draw can call it untested.
    if (!drawer)
        return;
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Drawer = std::move(drawer);
}

// Gives the drawing side its own unchanging copy, so that m_Legend can be edited while a drawing
// runs. The copy is made before the lock to keep the lock short. The cached colours belong to the
// old legend and go with it.
void HxGridLayer::PublishLegend()
{
    auto copy = std::make_shared<const HxMapLegend>(*m_Legend);
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_DrawingLegend = std::move(copy);
    m_ColourCache.clear();
}

std::shared_ptr<const HxMapLegend> HxGridLayer::GetDrawingLegend() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DrawingLegend;
}

uint32_t HxGridLayer::GetCellColour(double value)
{
    const HxGridData* data = m_GridData;
    if (data != nullptr && data->HasNoDataValue() && value == data->GetNoDataValue())
        return WhiteColour;
    const std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_ColourCache.find(value);
    if (found != m_ColourCache.end())
        return found->second;
    const uint32_t colour = m_DrawingLegend->GetColor(value);
    // Not-a-number is kept out because a search never finds it again, and each call would add
    // another entry. When the cache is full, further values are simply asked of the legend.
    if (m_ColourCache.size() < ColourCacheLimit && !std::isnan(value))
        m_ColourCache.emplace(value, colour);
    return colour;
}

// Leaves the cell untouched when it returns false, which EmitCellInfo relies on.
bool HxGridLayer::GetCell(double x, double y, HxRowCol& cell) const
{
    const HxGridData* data = m_GridData;
    if (data == nullptr)
        return false;
    double xll = 0.0;
    double yll = 0.0;
    double cellSize = 0.0;
    int32_t nRows = 0;
    data->converter.GetXllYllCellSizeNRows(xll, yll, cellSize, nRows);
    if (!(cellSize > 0.0))
        return false;
    const double col = std::floor((x - xll) / cellSize);
    // Rows count down from the top: with yll 100, cells of 25 and 10 rows, y = 340 gives 10 - 9.6
    // = 0.4 and so row 0. A point on the left or top edge belongs to the grid, one on the right or
    // bottom edge does not.
    const double row = std::floor(nRows - (y - yll) / cellSize);
    if (!(col >= 0.0 && col < data->NCols() && row >= 0.0 && row < data->NRows()))
        return false;
    cell = HxRowCol(static_cast<int32_t>(row), static_cast<int32_t>(col));
    return true;
}

// Accepts cells outside the grid, such as (-1, -1), and reports them like no-data cells. Values
// that no class covers are reported as "NOLEGEND" but keep their number.
HxGridLayer::HxCellInfo HxGridLayer::GetCellInfo(const HxRowCol& cell)
{
    HxCellInfo info;
    info.row = cell.row;
    info.col = cell.col;
    info.layer = this;
    const HxGridData* data = m_GridData;
    const bool hasNoData = data != nullptr && data->HasNoDataValue();
    const double noData = hasNoData ? data->GetNoDataValue() : 0.0;
    const bool inside = data != nullptr && cell.row >= 0 && cell.col >= 0 && cell.row < data->NRows() &&
                        cell.col < data->NCols();
    const double value = inside ? data->GetValue(cell) : noData;
    if (!inside || (hasNoData && value == noData))
    {
        info.value = noData;
        info.className = "NODATA";
        info.valueText = "NODATA";
        return info;
    }
    info.value = value;
    // The layer's own legend is asked here, not the published copy that the drawers use.
    const int index = m_Legend->GetLegendIndex(value);
    if (index < 0 || index >= m_Legend->GetNClasses())
    {
        info.className = "NOLEGEND";
        info.valueText = "NOLEGEND";
        return info;
    }
    info.className = HxShownLegendText(m_Legend->GetNameItems()[static_cast<std::size_t>(index)]);
    info.valueText = HxShownLegendText(m_Legend->GetString(value));
    return info;
}

std::vector<HxMapLegend*> HxGridLayer::GetLegends() const
{
    return HxLayer::GetLegends();
}

// Returns a new provider that the caller has to take over, or null without data. The provider
// reads the current grid data, so it must not be used after that data is replaced.
HxLegendDataProvider* HxGridLayer::GetLegendDataProvider(int /*index*/)
{
    return m_GridData != nullptr ? new HxGridDataProvider(m_GridData) : nullptr;
}

void HxGridLayer::Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion)
{
    // Held for the whole drawing, so that the source cannot release or reread the data under the
    // drawer.
    const std::lock_guard<std::mutex> data(m_DataMutex);
    std::shared_ptr<HxGridLayerDrawer> drawer;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // The shared pointer keeps this drawer alive if SetDrawer replaces it meanwhile. m_Mutex
        // has to be free again before the call below, because the drawer locks it through
        // GetDrawingLegend.
        drawer = m_Drawer;
    }
    drawer->Draw(surface, *this, conversion);
}

// Redraws one cell only, the one at the rectangle's upper left corner. That suits the areas
// OnCellChanged reports, each of which covers a single cell.
void HxGridLayer::DrawRect(HxDrawingSurface& surface, const HxWorldRect& rect,
                           const HxPixel2WorldCoorConv& conversion)
{
    const std::lock_guard<std::mutex> data(m_DataMutex);
    HxRowCol cell;
    if (!GetCell(rect.left, rect.top, cell))
        return;
    std::shared_ptr<HxGridLayerDrawer> drawer;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        drawer = m_Drawer;
    }
    drawer->DrawCell(surface, *this, cell, conversion);
}

bool HxGridLayer::ApplySettings()
{
    if (!m_Source)
        return false;
    // Cut before the new read, as the layer would otherwise stay connected to the earlier data or
    // handle each change twice.
    m_CellChangedConnection.disconnect();
    m_DataChangedConnection.disconnect();
    HxGridData* data = nullptr;
    {
        // Reading may replace the data that a drawing is using, so it waits for that drawing to
        // end.
        const std::lock_guard<std::mutex> lock(m_DataMutex);
        m_Source->Read(data, 0);
        m_GridData = data;
    }
    if (data == nullptr)
        return false;
    m_CellChangedConnection = data->cellChanged.connect(sigc::mem_fun(*this, &HxGridLayer::OnCellChanged));
    m_DataChangedConnection = data->dataChanged.connect(sigc::mem_fun(*this, &HxGridLayer::NotifyRedraw));

    double xll = 0.0;
    double yll = 0.0;
    double cellSize = 0.0;
    // It is all or nothing: if one of the three cannot be read, all are taken from the data and
    // stored as settings. NumberText writes them so that the next call reads back exactly the same
    // numbers.
    if (!HxParseNumber(GetSetting("xll"), xll) || !HxParseNumber(GetSetting("yll"), yll) ||
        !HxParseNumber(GetSetting("cellsize"), cellSize))
    {
        int32_t nRows = 0;
        data->converter.GetXllYllCellSizeNRows(xll, yll, cellSize, nRows);
        SetSetting("xll", NumberText(xll));
        SetSetting("yll", NumberText(yll));
        SetSetting("cellsize", NumberText(cellSize));
    }
    // The row count comes from the data and not from the settings, because GetCell and the drawers
    // measure rows from the top with it.
    data->converter.SetXllYllCellSizeNRows(xll, yll, cellSize, data->NRows());

    const std::string unit = GetSetting("unit");
    if (!unit.empty())
        m_Legend->SetUnits(unit);
    m_Legend->SetName(GetSetting("mapname"));
    // Without a file name the legend stays as its creator made it.
    const std::string legendFile = GetSetting("legendfilename");
    if (!legendFile.empty())
        HxLegendEditing::ReadForLayer(*m_Legend, legendFile);
    // An editable layer starts with class 0 selected; with -1 HasEditClass is false and the pen
    // and fill tools do nothing.
    m_Legend->SetSelectedIndex(GetSetting("editable") == "true" ? 0 : -1);
    // Comes after the last change to the legend, so that the published copy contains all of them.
    PublishLegend();
    return true;
}

HxWorldRect HxGridLayer::GetExtent() const
{
    const HxGridData* data = m_GridData;
    if (data == nullptr)
        return HxWorldRect();
    return data->converter.RowCol2World(HxRowCol(data->NRows(), 0), HxRowCol(0, data->NCols()));
}

void HxGridLayer::OnCellChanged(HxGridData* data, HxRowCol cell)
{
    // The area is added before the notification, so that whoever reacts to it finds the cell in
    // the list. Without a list only the notification is sent.
    if (std::vector<HxWorldRect>* areas = SignalGetPendingAreas().emit())
        areas->push_back(
            data->converter.RowCol2World(HxRowCol(cell.row + 1, cell.col), HxRowCol(cell.row, cell.col + 1)));
    NotifyLayerChanged();
}

bool HxGridLayer::ToWorld(const HxPixelPoint& point, double& x, double& y) const
{
    const HxPixel2WorldCoorConv* conversion = GetPixel2WorldCoorConv();
    if (conversion == nullptr)
        return false;
    conversion->Pixel2World(point.x, point.y, x, y);
    return true;
}

bool HxGridLayer::InExtent(double x, double y) const
{
    if (m_GridData == nullptr)
        return false;
    const HxWorldRect extent = GetExtent();
    // All four edges count as inside, unlike in GetCell: a point exactly on the right edge is in
    // the extent but has no cell, so the handlers test both.
    return extent.left <= x && x <= extent.right && extent.bottom <= y && y <= extent.top;
}

bool HxGridLayer::HasEditClass() const
{
    const int selected = m_Legend->GetSelectedIndex();
    return selected >= 0 && selected < m_Legend->GetNClasses();
}

void HxGridLayer::Execute(const std::shared_ptr<HxCommand>& command)
{
    if (!command)
        return;
    // In a collection the command goes to its history; a layer on its own runs it directly, with
    // no history entry. Null is ignored, so a factory may decline to make a command.
    if (HxLayerCollection* collection = GetLayerCollection())
        collection->GetCommandHistory().AddCommand(command);
    else
        command->Do();
}

void HxGridLayer::OnLButtonDown(unsigned flags, const HxPixelPoint& point)
{
    double x = 0.0;
    double y = 0.0;
    HxRowCol cell;
    if (!ToWorld(point, x, y) || !InExtent(x, y) || GetSetting("editable") != "true")
        return;
    const bool onCell = GetCell(x, y, cell);
    // Mode 0 is the pen, 1 the flood fill, and 3 and 4 use the factory set for them. The mode
    // numbers appear again in OnMouseMove and GetCursor, so a new mode has to be added there as
    // well.
    switch (m_ToolMode)
    {
    case 0:
        if (onCell && HasEditClass())
        {
            // The group stays open while the button is down and collects the cells of the stroke,
            // so the whole stroke is one command in the history.
            auto group = std::make_shared<HxCommandGroup>();
            group->AddCommand(std::make_shared<HxGridLayerPenToolCommand>(this, cell));
            m_OpenPenGroup = group;
            m_LastPenCell = cell;
            Execute(group);
        }
        break;
    case 1:
        if (onCell && HasEditClass())
            Execute(std::make_shared<HxGridLayerFloodFillCommand>(this, cell));
        break;
    case 3:
    case 4:
        if (m_CustomFactory)
            Execute(m_CustomFactory(flags, point.x, point.y, this));
        break;
    default:
        break;
    }
}

void HxGridLayer::OnMouseMove(unsigned flags, const HxPixelPoint& point)
{
    double x = 0.0;
    double y = 0.0;
    if (!ToWorld(point, x, y))
        return;
    HxRowCol cell;
    const bool onCell = GetCell(x, y, cell);
    // Moves within the cell painted last are ignored, otherwise the group would fill up with
    // repeated commands for it.
    if (onCell && m_ToolMode == 0 && m_OpenPenGroup && (flags & LeftButton) != 0 && InExtent(x, y) &&
        GetSetting("editable") == "true" && (cell.row != m_LastPenCell.row || cell.col != m_LastPenCell.col))
    {
        auto command = std::make_shared<HxGridLayerPenToolCommand>(this, cell);
        m_OpenPenGroup->AddCommand(command);
        // The group was already handed to Execute at the button press, so a cell added later has
        // to be run on its own.
        command->Do();
        m_LastPenCell = cell;
    }
    // Emitted only when the cell changes. Leaving the grid sends nothing and keeps m_HoverCell, so
    // coming back to the same cell is silent too.
    if (onCell && (cell.row != m_HoverCell.row || cell.col != m_HoverCell.col))
    {
        m_SignalCellInfo.emit(GetCellInfo(cell));
        m_HoverCell = cell;
    }
}

void HxGridLayer::OnLButtonUp(unsigned /*flags*/, const HxPixelPoint& point)
{
    // The stroke is closed before the position is tested, so it also ends when the button is
    // released outside the grid. Only the layer's share of the group is dropped.
    m_LastPenCell = HxRowCol(-1, -1);
    m_OpenPenGroup.reset();
    double x = 0.0;
    double y = 0.0;
    HxRowCol cell;
    if (ToWorld(point, x, y) && InExtent(x, y) && GetCell(x, y, cell))
    {
        m_SignalLeftButtonUp.emit(GetCellInfo(cell));
        return;
    }
    HxCellInfo info;
    // A release outside the grid is still signalled, with "?" as text to tell it from a no-data
    // cell.
    info.value = m_GridData != nullptr && m_GridData->HasNoDataValue() ? m_GridData->GetNoDataValue() : 0.0;
    info.className = "?";
    info.valueText = "?";
    info.layer = this;
    m_SignalLeftButtonUp.emit(info);
}

void HxGridLayer::EmitCellInfo(sigc::signal<void, HxCellInfo>& signal, const HxPixelPoint& point)
{
    double x = 0.0;
    double y = 0.0;
    HxRowCol cell(-1, -1);
    if (!ToWorld(point, x, y))
        return;
    // The result may be ignored: outside the grid the cell stays (-1, -1), which GetCellInfo
    // reports as "NODATA".
    GetCell(x, y, cell);
    signal.emit(GetCellInfo(cell));
}

void HxGridLayer::OnLButtonDblClk(unsigned /*flags*/, const HxPixelPoint& point)
{
    EmitCellInfo(m_SignalDoubleClick, point);
}

void HxGridLayer::OnRButtonDown(unsigned /*flags*/, const HxPixelPoint& point)
{
    EmitCellInfo(m_SignalRightButtonDown, point);
}

void HxGridLayer::OnContextMenu(const HxPixelPoint& /*point*/, std::vector<HxContextMenuItem>& /*items*/) {}

void HxGridLayer::OnKeyDown(unsigned /*key*/, unsigned /*repeatCount*/, unsigned /*flags*/) {}

void HxGridLayer::OnContextMenuCommand(unsigned /*id*/) {}

HxLayerCursor HxGridLayer::GetCursor() const
{
    switch (m_ToolMode)
    {
    case 0:
        return HxLayerCursor::Resource(210);
    case 1:
        return HxLayerCursor::Resource(211);
    case 2:
        // Mode 2 shows the plain arrow, matching OnLButtonDown, which does nothing in that mode.
        return HxLayerCursor::Arrow();
    case 3:
        return HxLayerCursor::Resource(303);
    case 4:
        return HxLayerCursor::Resource(305);
    default:
        return HxLayerCursor::None();
    }
}

std::string HxGridLayer::GetToolTipText(double x, double y)
{
    HxRowCol cell;
    const HxGridData* data = m_GridData;
    if (!GetCell(x, y, cell))
        return HxResourceManagerSingleton::Instance().GetString(GridNoDataString);
    // GetCell has returned true, which it does only with data, so the pointer is not null here.
    const double value = data->GetValue(cell);
    if (data->HasNoDataValue() && value == data->GetNoDataValue())
        return HxResourceManagerSingleton::Instance().GetString(GridNoDataString);
    const int index = m_Legend->GetLegendIndex(value);
    if (index < 0 || index >= m_Legend->GetNClasses())
        return "NOLEGEND";
    if (m_Legend->IsNumeric())
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        // Fifteen digits keep a stored 0.1 readable as "0.1". The text is for display and need not
        // read back exactly, unlike that of NumberText.
        text.precision(15);
        text << value;
        return text.str();
    }
    return HxShownLegendText(m_Legend->GetNameItems()[static_cast<std::size_t>(index)]);
}

std::string HxGridLayer::GetTypeName() const
{
    return "HxGridLayer";
}

const HxLayer::HxLayerInfo& HxGridLayer::GetInfo() const
{
    return m_Info;
}
