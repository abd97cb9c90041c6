/*
 * Shows a node and link network as a map layer and lets the user select, add, move, join, delete
 * and edit its elements with the mouse. The network comes from the data reader when ApplySettings
 * runs, and Draw paints it from a snapshot of settings, legends and selection. m_NetworkMutex
 * keeps the network from being replaced during a drawing, HxNetwork2::Lock guards its contents,
 * and m_StateMutex guards selection, drawers and published legends; where they are nested, they
 * are taken in that order. Edits go through a command history or make the layer forget the
 * commands of this network. A data provider at the end feeds field values to the legends.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "HxOverviewPixels.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetwork2Commands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxResourceManager.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>

using LandweaveMFCUISDK::LayerViewer::HxCommandHistory;
using LandweaveMFCUISDK::LayerViewer::HxNetwork2AddLinkCommand;
using LandweaveMFCUISDK::LayerViewer::HxNetwork2AddNodeCommand;
using LandweaveMFCUISDK::LayerViewer::HxNetwork2EditLinkPropertiesCommand;
using LandweaveMFCUISDK::LayerViewer::HxNetwork2EditNodePropertiesCommand;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
namespace MFCUtils = LandweaveMFCUISDK::MFCUtils;

namespace
{
// Bit in the mouse flags that is set while the Control key is down; it is tested with a bitwise
// and.
constexpr unsigned ControlKey = 8;
constexpr unsigned DeleteKey = 46;
// OnContextMenu puts these two ids into the menu items, and OnContextMenuCommand gets them back
// when an item is chosen.
constexpr unsigned DeleteCommand = 58023;
constexpr unsigned PropertiesCommand = 58024;
// This table and the two name tables below share one index, the legend type: 0 link colour, 1 link
// width, 2 node colour, 3 node radius. Their order has to stay in step.
constexpr unsigned LegendNameStrings[4] = {509, 510, 511, 512};
constexpr unsigned PropertiesString = 513;
constexpr unsigned DeleteString = 514;
const char* const LegendFileSettings[4] = {"linkcolorlegendfilename", "linkwidthlegendfilename",
                                           "nodeslegendfilename", "nodeswidthlegendfilename"};
const char* const MasterFieldSettings[4] = {"colormasterfield", "widthmasterfield", "nodecolormasterfield",
                                            "noderadiusmasterfield"};

// A whole text of optional sign and decimal digits that fits into 32 bits.
bool ParseInt32(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    // A sign is skipped for the digit check, and a sign with nothing behind it is refused. The
    // value is written only on success.
    std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (std::size_t j = i; j < text.size(); ++j)
    {
        if (text[j] < '0' || text[j] > '9')
            return false;
    }
    // strtoll reports overflow only by setting errno, so an old error has to be cleared first. A
    // number such as 2147483648 fits into long long and is caught by the range test instead.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Default stream formatting of a double in the C form.
std::string Text(double value)
{
    // The default format has six significant digits: 123456.789 becomes 123457 and 1234567 becomes
    // 1.23457e+06.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

// Grows a rectangle so that it takes in one more point. Top takes the maximum and bottom the
// minimum, because world y grows upwards.
HxWorldRect Union(const HxWorldRect& a, double x, double y)
{
    return HxWorldRect(std::min(a.left, x), std::max(a.top, y), std::max(a.right, x), std::min(a.bottom, y));
}

// The link's polyline: node 1, way points, node 2, into `points` (kept for the next link, so that a
// drawing allocates once); empty for a link with an unset end.
void LinkPoints(const Link& link, std::vector<HxWorldPoint>& points)
{
    points.clear();
    if (link.GetNode1() == nullptr || link.GetNode2() == nullptr)
        return;
    // A link with both ends set gives at least two points, so callers need to test only for an
    // empty list.
    points.emplace_back(link.GetNode1()->GetX(), link.GetNode1()->GetY());
    points.insert(points.end(), link.GetWayPoints().begin(), link.GetWayPoints().end());
    points.emplace_back(link.GetNode2()->GetX(), link.GetNode2()->GetY());
}

std::vector<HxWorldPoint> LinkPoints(const Link& link)
{
    std::vector<HxWorldPoint> points;
    LinkPoints(link, points);
    return points;
}

// Tells on which side of a range a value lies: -1 below, 1 above, 0 inside, with both limits
// counted as inside.
int Outcode(double value, double low, double high)
{
    return value < low ? -1 : (value > high ? 1 : 0);
}

// False only when every pair of consecutive points lies beyond one common edge of the view.
bool PassesOutcodeTest(const std::vector<HxWorldPoint>& points, const HxWorldRect& view)
{
    int previousX = 0;
    int previousY = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const int cx = Outcode(points[i].x, view.left, view.right);
        const int cy = Outcode(points[i].y, view.bottom, view.top);
        if (cx == 0 && cy == 0)
            return true;
        // Two points that share no outer side may have the view between them, so the link is kept.
        // The test errs towards drawing: in a view from 0 to 10 on both axes, a segment from (-5,
        // 8) to (5, 18) has the codes (-1, 0) and (0, 1) and passes, although it misses the view.
        if (i > 0 && !((cx != 0 && cx == previousX) || (cy != 0 && cy == previousY)))
            return true;
        previousX = cx;
        previousY = cy;
    }
    return false;
}

void ToPixels(const std::vector<HxWorldPoint>& points, const HxPixel2WorldCoorConv& conversion,
              std::vector<HxPixelPoint>& pixels)
{
    // Pixel i belongs to point i, also when the buffer still holds a longer or shorter link from
    // the call before.
    pixels.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        conversion.World2Pixel(points[i].x, points[i].y, pixels[i].x, pixels[i].y);
}

std::vector<HxPixelPoint> ToPixels(const std::vector<HxWorldPoint>& points,
                                   const HxPixel2WorldCoorConv& conversion)
{
    std::vector<HxPixelPoint> pixels;
    ToPixels(points, conversion, pixels);
    return pixels;
}

uint32_t ClassColour(const HxMapLegend& legend, int index)
{
    return legend.GetColor(index);
}

// A value as a number: the number of a numeric value, else its text read as one (0 when it is none).
double NumberOf(const HxProperty& property)
{
    if (property.IsNumeric())
        return property.GetDoubleValue();
    const std::string text = property.GetStringValue();
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    return (stream >> value) ? value : 0.0;
}
} // namespace

HxNetworkLayer::HxNetworkLayerInfo::HxNetworkLayerInfo()
{
    // These names are the keys under which the layer's code looks up its settings as texts, so a
    // name changed here has to change at those places too.
    const std::pair<const char*, int> entries[] = {
        {"mapdatafilename", 0},
        {"attributefilename", 0},
        {"colormasterfield", 1},
        {"widthmasterfield", 1},
        {"nodecolormasterfield", 1},
        {"noderadiusmasterfield", 1},
        {"linkcolorlegendfilename", 0},
        {"linkwidthlegendfilename", 0},
        {"nodeslegendfilename", 0},
        {"nodeswidthlegendfilename", 0},
        {"drawnodeswithborder", 1},
        {"shownodes", 1},
        {"showlinks", 1},
        {"visible", 1},
        {"selectable", 0},
        {"editable", 0},
        {"useradiobuttonlegend", 0},
        {"mapname", 0},
        {"snapdistance", 0},
        {"displaywaypoints", 0},
        {"showtooltiptext", 0},
        {"addnodesallowed", 0},
        {"addlinksallowed", 0},
    };
    for (const auto& entry : entries)
        AddEntry(entry.first, entry.second);
}

bool HxNetworkLayer::HxNetworkLayerInfo::CanOpenFile(const std::string& path) const
{
    // Looks only at the name, not at the content. The comparison is case-sensitive: "roads.shp" is
    // accepted and "roads.SHP" is not.
    return boost::filesystem::path(path).extension().string() == ".shp";
}

HxLayer* HxNetworkLayer::HxNetworkLayerInfo::CreateLayer() const
{
    return new HxNetworkLayer();
}

HxLayerClassId HxNetworkLayer::HxNetworkLayerInfo::GetClassId() const
{
    return HxLayerClassIdFromText("{49A0E9C1-1ECA-40B2-84C7-64E30ABEF247}");
}

// A missing key reads as an empty text. A test for == "true" is therefore off by default, while a
// test for != "false" is on by default; Draw uses both forms.
std::string HxNetworkLayer::DrawState::Setting(const std::string& key) const
{
    const auto found = settings.find(key);
    return found == settings.end() ? std::string() : found->second;
}

HxNetworkLayer::HxNetworkDrawer::~HxNetworkDrawer() = default;

HxNetworkLayer::HxSelectedLinkDrawer::~HxSelectedLinkDrawer() = default;

// The current pen is kept in members until EndDraw puts it back, so the two calls have to come in
// pairs and cannot be nested.
void HxNetworkLayer::HxSelectedLinkDrawerCustomColor::BeginDraw(HxCanvas& canvas)
{
    m_PreviousStyle = canvas.GetPenStyle();
    m_PreviousWidth = canvas.GetPenWidth();
    m_PreviousColour = canvas.GetPenColour();
    canvas.SetPen(HxPenSolid, 2, m_Colour);
}

void HxNetworkLayer::HxSelectedLinkDrawerCustomColor::DrawLink(HxCanvas& canvas, const Link& link,
                                                               const DrawState& /*state*/,
                                                               const HxPixel2WorldCoorConv& conversion)
{
    const std::vector<HxWorldPoint> points = LinkPoints(link);
    if (points.empty())
        return;
    const std::vector<HxPixelPoint> pixels = ToPixels(points, conversion);
    canvas.Polyline(pixels);
    // The last pixel is node 2, because LinkPoints puts that node at the end. The mark is a red
    // disc that reaches 3 pixels to each side of it.
    if (m_MarkEnd)
    {
        const HxPixelPoint& end = pixels.back();
        canvas.SetBrush(0x000000FFu);
        canvas.Ellipse(HxPixelRect{end.x - 3, end.y - 3, end.x + 3, end.y + 3});
    }
}

void HxNetworkLayer::HxSelectedLinkDrawerCustomColor::EndDraw(HxCanvas& canvas)
{
    canvas.SetPen(m_PreviousStyle, m_PreviousWidth, m_PreviousColour);
}

void HxNetworkLayer::LegendObserver::OnLegendChanged(HxMapLegend* /*legend*/)
{
    // The copies used for drawing are renewed before the change is announced, because a redraw
    // triggered by the announcement reads those copies and not the legend that was edited.
    m_Layer.PublishLegends();
    m_Layer.NotifyLayerChanged();
}

HxNetworkLayer::HxNetworkLayer()
    : m_NodeDrawer(std::make_shared<HxNetworkDrawerNodesCircles>(3)),
      m_SelectedLinkDrawer(std::make_shared<HxSelectedLinkDrawerCustomColor>(0x000000FFu, false)),
      m_LegendObserver(*this)
{
    // Colours for the colour legends, pixel sizes for the width and radius legends.
    const HxMapLegend::HxLegendValueType valueTypes[4] = {0, 1, 0, 1};
    for (std::size_t type = 0; type < 4; ++type)
    {
        m_OwnLegends[type] = std::make_unique<HxMapLegend>();
        m_OwnLegends[type]->SetName(MFCUtils::LoadResourceString(LegendNameStrings[type]));
        m_OwnLegends[type]->SetLegendValueType(valueTypes[type]);
        m_OwnLegends[type]->AddObserver(&m_LegendObserver);
        // m_Legends holds plain pointers; the legends belong to m_OwnLegends and have to stay
        // alive as long as this list is used.
        m_Legends.push_back(m_OwnLegends[type].get());
        m_LegendFields[static_cast<int>(type)];
    }
    // Draw uses the published legends without testing for null, so the first copies have to exist
    // before a drawing can happen.
    PublishLegends();
    SetSetting("drawnodeswithborder", "true");
    SetSetting("shownodes", "true");
    SetSetting("showlinks", "true");
    SetSetting("visible", "true");
    SetSetting("useradiobuttonlegend", "true");
    // Given in screen pixels and as text; FindSnapTarget turns it into a number and then into a
    // world distance.
    SetSetting("snapdistance", "10");
    SetMapListItemDrawer(new HxMapListItemDrawerNameOnly(this));
}

HxNetworkLayer::~HxNetworkLayer()
{
    // The observer is a member of this layer, so it is taken off the legends before it is
    // destroyed.
    for (auto& legend : m_OwnLegends)
        legend->DelObserver(&m_LegendObserver);
    SetMapListItemDrawer(nullptr);
    // The window (and its history) may be gone already: the commands that stay in a history are
    // cut off from the network instead.
    m_NetworkToken.reset();
    // The layer's own history goes while the network still exists, because its commands refer to
    // that network.
    m_OwnHistory.reset();
    m_NodeDialog.reset();
    m_LinkDialog.reset();
    // Waits until a running Draw has finished with the network before the reader releases it.
    const std::lock_guard<std::mutex> drawing(m_NetworkMutex);
    if (m_DataReader)
        m_DataReader->ReleaseData();
    m_DataReader.reset();
    m_Network = nullptr;
}

void HxNetworkLayer::PublishLegends()
{
    std::array<std::shared_ptr<const HxMapLegend>, 4> copies;
    // The legends are copied before the lock is taken, which keeps the locked part short. Drawings
    // hold shared pointers to constant copies, so a legend edited during a drawing cannot change
    // under it.
    for (std::size_t type = 0; type < 4; ++type)
        copies[type] = std::make_shared<const HxMapLegend>(*m_OwnLegends[type]);
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    m_DrawingLegends = std::move(copies);
}

// Takes ownership of the reader and drops the network of the previous one. Nothing is read here:
// the layer has no network until ApplySettings asks the new reader for it.
void HxNetworkLayer::SetDataReader(HxDataReaderNetwork2* reader)
{
    // Setting the same reader again must do nothing, since releasing and resetting it would
    // destroy the object that is being passed in.
    if (reader == m_DataReader.get())
        return;
    const std::lock_guard<std::mutex> drawing(m_NetworkMutex);
    if (m_DataReader)
    {
        if (m_Network != nullptr)
        {
            // Has to run while m_Network is still set: it returns at once when the pointer is
            // null, and the commands of the old network would stay in the history.
            ForgetNetworkCommands();
            SetSelection({}, {});
        }
        // Commands were given this token along with the network pointer; dropping it here marks
        // the end of the network they were made for.
        m_NetworkToken.reset();
        m_DataReader->ReleaseData();
        m_Network = nullptr;
    }
    m_DataReader.reset(reader);
}

// Takes ownership of the drawer and ignores null, so there is a drawer at all times for Draw and
// NodeExtent.
void HxNetworkLayer::SetNodeDrawer(HxNetworkDrawerNodes* drawer)
{
    if (drawer == nullptr)
        return;
    // Declared before the lock so that it is destroyed after it: following the swap it holds the
    // old drawer, which is then released without m_StateMutex held. A running Draw has its own
    // shared pointer and keeps the old drawer alive until it is done.
    std::shared_ptr<HxNetworkDrawerNodes> replacement(drawer);
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    m_NodeDrawer.swap(replacement);
}

HxNetworkLayer::HxNetworkDrawerNodes* HxNetworkLayer::GetNodeDrawer() const
{
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    // The plain pointer is good only until SetNodeDrawer puts another drawer in place; callers do
    // not share the ownership.
    return m_NodeDrawer.get();
}

// Follows the same pattern as SetNodeDrawer: null is ignored, and the old drawer is released after
// the lock.
void HxNetworkLayer::SetSelectedLinkDrawer(HxSelectedLinkDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    std::shared_ptr<HxSelectedLinkDrawer> replacement(drawer);
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    m_SelectedLinkDrawer.swap(replacement);
}

void HxNetworkLayer::SetNodePropertiesDialog(HxPropertiesDlgBase* dialog)
{
    if (dialog == nullptr)
        return;
    m_NodeDialog.reset(dialog);
    // A dialog set from outside is shown without the HxResourceHandle that EditElementProperties
    // creates while this flag is on.
    m_SwitchNodeDialogResources = false;
}

void HxNetworkLayer::SetLinkPropertiesDialog(HxPropertiesDlgBase* dialog)
{
    if (dialog == nullptr)
        return;
    m_LinkDialog.reset(dialog);
    m_SwitchLinkDialogResources = false;
}

std::set<std::string>& HxNetworkLayer::GetLegendFields(int type)
{
    // Types run from 0 to 3 like the legend tables. The set is returned by reference, so changes
    // made by the caller stay in the layer.
    if (type < 0 || type > 3)
        throw HxTextException("Unknown legend type");
    return m_LegendFields[type];
}

std::vector<int> HxNetworkLayer::GetSelectedNodes() const
{
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    // Returns a copy, so the caller can go through it without the lock while the selection
    // changes.
    return m_SelectedNodes;
}

std::vector<int> HxNetworkLayer::GetSelectedLinks() const
{
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    return m_SelectedLinks;
}

// Replaces both lists under one lock, so a snapshot for a drawing cannot combine new nodes with
// old links.
void HxNetworkLayer::SetSelection(std::vector<int> nodes, std::vector<int> links)
{
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    m_SelectedNodes = std::move(nodes);
    m_SelectedLinks = std::move(links);
}

// Uses the collection's history while the layer belongs to a collection, and otherwise one of its
// own that is made on first use. The choice is made anew on each call, so commands can end up in
// both, and ForgetNetworkCommands clears both.
HxCommandHistory& HxNetworkLayer::GetCommandHistory()
{
    if (GetLayerCollection() != nullptr)
        return GetLayerCollection()->GetCommandHistory();
    if (!m_OwnHistory)
        m_OwnHistory = std::make_unique<HxCommandHistory>();
    return *m_OwnHistory;
}

void HxNetworkLayer::ForgetNetworkCommands()
{
    if (m_Network == nullptr)
        return;
    // The command of a link being dragged is about to leave the history, so a later button release
    // must not find it.
    m_DraggedLink.reset();
    if (GetLayerCollection() != nullptr)
        LandweaveMFCUISDK::LayerViewer::RemoveNetworkCommands(GetLayerCollection()->GetCommandHistory(),
                                                              m_Network);
    if (m_OwnHistory)
        LandweaveMFCUISDK::LayerViewer::RemoveNetworkCommands(*m_OwnHistory, m_Network);
}

std::vector<HxMapLegend*> HxNetworkLayer::GetLegends() const
{
    return HxLayer::GetLegends();
}

// Gives the legend with this index the values of its master field. The result is null when there
// is no network, when the elements are hidden or absent, or when the field is unknown.
HxLegendDataProvider* HxNetworkLayer::GetLegendDataProvider(int index)
{
    if (m_Network == nullptr || index < 0 || index > 3)
        return nullptr;
    const HxNetwork2::Lock lock(m_Network);
    const bool links = index < 2;
    if (links && (GetSetting("showlinks") != "true" || m_Network->GetLinkCount() == 0))
        return nullptr;
    if (!links && (GetSetting("shownodes") != "true" || m_Network->GetNodeCount() == 0))
        return nullptr;
    const std::string name = GetSetting(MasterFieldSettings[index]);
    const int field =
        links ? m_Network->GetLinkPropertyFieldIndex(name) : m_Network->GetNodePropertyFieldIndex(name);
    if (field < 0)
        return nullptr;
    // The provider keeps the plain network pointer, so it must not be used after the network has
    // been released.
    auto* provider = new HxNetworkDataProvider(m_Network, field, links);
    provider->SetSeed(m_SampleSeed);
    return provider;
}

// Collects what a drawing needs, so that the drawers work on copies while settings or selection
// change. The network itself is not copied; the caller has to keep it alive for as long as the
// state is used.
HxNetworkLayer::DrawState HxNetworkLayer::TakeDrawState() const
{
    DrawState state;
    state.network = m_Network;
    state.settings = GetSettings();
    const std::lock_guard<std::mutex> lock(m_StateMutex);
    state.legends = m_DrawingLegends;
    state.selectedNodes = m_SelectedNodes;
    state.selectedLinks = m_SelectedLinks;
    return state;
}

void HxNetworkLayer::Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion)
{
    // Held for the whole drawing. ApplySettings and SetDataReader take the same mutex before the
    // reader frees the network, so they wait for the drawing to end.
    const std::lock_guard<std::mutex> drawing(m_NetworkMutex);
    if (m_Network == nullptr || !conversion.IsInitialized())
        return;
    const HxNetwork2::Lock lock(m_Network);
    DrawState state = TakeDrawState();
    // Set only for overview surfaces. The node drawers and the link code below take a non-null
    // pointer as leave to write pixels directly.
    if (surface.GetPurpose() == HxDrawingPurpose::Overview)
        state.overview = &surface;
    std::shared_ptr<HxNetworkDrawerNodes> nodeDrawer;
    std::shared_ptr<HxSelectedLinkDrawer> linkDrawer;
    {
        // Shared copies keep both drawers alive to the end of the drawing, even if the layer gets
        // others in the meantime.
        const std::lock_guard<std::mutex> stateLock(m_StateMutex);
        nodeDrawer = m_NodeDrawer;
        linkDrawer = m_SelectedLinkDrawer;
    }
    const HxNetwork2& network = *m_Network;
    const HxMapLegend& colours = *state.legends[0];
    const HxMapLegend& widths = *state.legends[1];
    HxCanvas canvas(surface);
    std::vector<HxWorldPoint> points;
    std::vector<HxPixelPoint> pixels;
    if (state.Setting("showlinks") == "true" && network.GetLinkCount() > 0)
    {
        // The width legend packs a pen into its colour number: the low byte is the width and the
        // next byte the style. A value of 0x0103 means width 3 and style 1.
        const uint32_t widthColour = ClassColour(widths, 0);
        const uint32_t colour = ClassColour(colours, 0);
        const int width = static_cast<int>(widthColour & 0xFFu);
        const int field = network.GetLinkPropertyFieldIndex(state.Setting("colormasterfield"));
        // An unknown or unset colour field falls back to field 0.
        const int colourField = field >= 0 ? field : 0;
        const Link* first = *network.links.begin();
        // The first link decides for the whole network: legend colours are used when its colour
        // field holds a number and neither setting is "false". Otherwise the links share the
        // colour of the legend's first class.
        const bool legendColours = state.Setting("displaywaypoints") != "false" &&
                                   state.Setting("colorusinglegend") != "false" &&
                                   network.GetLinkPropertyCount() > 0 &&
                                   first->GetProperties().size() > static_cast<unsigned>(colourField) &&
                                   first->GetProperty(static_cast<unsigned>(colourField)).IsNumeric();
        const int style = static_cast<int>((widthColour >> 8) & 0xFFu);
        // The overview's solid links go straight into its pixels, between the canvas's drawings.
        const bool direct = state.overview != nullptr && (state.Setting("displaywaypoints") == "false" ||
                                                          legendColours || style == HxPenSolid);
        if (direct)
            surface.BeginPixelAccess();
        if (state.Setting("displaywaypoints") == "false")
        {
            // With way points off, a link is one straight line from node 1 to node 2, solid and in
            // the first class's colour and width.
            canvas.SetPen(HxPenSolid, width, colour);
            for (const Link* link : network.links)
            {
                if (link->GetNode1() == nullptr || link->GetNode2() == nullptr)
                    continue;
                HxPixelPoint a;
                HxPixelPoint b;
                conversion.World2Pixel(link->GetNode1()->GetX(), link->GetNode1()->GetY(), a.x, a.y);
                conversion.World2Pixel(link->GetNode2()->GetX(), link->GetNode2()->GetY(), b.x, b.y);
                if (direct)
                {
                    HxOverviewPixels::StrokePolyline(surface, {a, b}, width, HxColourToPixel(colour));
                    continue;
                }
                if (a == b)
                    continue;
                canvas.MoveTo(a.x, a.y);
                canvas.LineTo(b.x, b.y);
            }
        }
        else if (!legendColours)
        {
            canvas.SetPen(style, width, colour);
            for (const Link* link : network.links)
            {
                LinkPoints(*link, points);
                if (points.empty())
                    continue;
                ToPixels(points, conversion, pixels);
                if (direct)
                    HxOverviewPixels::StrokePolyline(surface, pixels, width, HxColourToPixel(colour));
                else
                    canvas.Polyline(pixels);
            }
        }
        else
        {
            const int widthField = network.GetLinkPropertyFieldIndex(state.Setting("widthmasterfield"));
            // Here too the first link decides. Without a numeric width field the links are drawn 1
            // pixel wide.
            const bool useWidths = widthField >= 0 &&
                                   first->GetProperties().size() > static_cast<unsigned>(widthField) &&
                                   first->GetProperty(static_cast<unsigned>(widthField)).IsNumeric();
            const HxWorldRect& view = conversion.GetWorldRect();
            for (const Link* link : network.links)
            {
                LinkPoints(*link, points);
                if (points.empty())
                    continue;
                const HxWorldPoint& start = points.front();
                // Cheap test before the full one: a link that starts inside the view is drawn for
                // certain. Links that lie wholly beyond one edge are skipped before they are
                // converted.
                const bool inside = view.left <= start.x && start.x <= view.right && view.bottom <= start.y &&
                                    start.y <= view.top;
                if (!inside && !PassesOutcodeTest(points, view))
                    continue;
                // A link without the field stays 0, which is black. A number is looked up
                // directly, and a text first through the legend's mapped values. An unmapped text
                // is read as a number, so "2.5" is looked up as 2.5 and a plain word as 0.
                uint32_t c = 0;
                if (link->GetProperties().size() > static_cast<unsigned>(colourField))
                {
                    const HxProperty& value = link->GetProperty(static_cast<unsigned>(colourField));
                    double mapped = 0.0;
                    if (value.IsNumeric())
                        c = colours.GetColor(value.GetDoubleValue());
                    else if (colours.GetMappedValue(value.GetStringValue(), mapped))
                        c = colours.GetColor(mapped);
                    else
                        c = colours.GetColor(NumberOf(value));
                }
                int w = 1;
                if (useWidths)
                {
                    double v = 0.0;
                    if (link->GetProperties().size() > static_cast<unsigned>(widthField))
                    {
                        const HxProperty& value = link->GetProperty(static_cast<unsigned>(widthField));
                        v = value.IsNumeric() ? value.GetDoubleValue() : 0.0;
                    }
                    // Only the low byte counts as width, so it lies between 0 and 255. A missing
                    // or non-numeric value is looked up as 0.
                    w = static_cast<int>(widths.GetColor(v) & 0xFFu);
                }
                ToPixels(points, conversion, pixels);
                if (direct)
                {
                    HxOverviewPixels::StrokePolyline(surface, pixels, w, HxColourToPixel(c));
                    continue;
                }
                canvas.SetPen(HxPenSolid, w, c);
                canvas.Polyline(pixels);
            }
        }
        // Pixel access has to end here, because the selected links are drawn through the canvas.
        if (direct)
            surface.EndPixelAccess();
        // Drawn after the ordinary links so that the highlight lies on top, and only while links
        // are shown.
        if (!state.selectedLinks.empty())
        {
            linkDrawer->BeginDraw(canvas);
            for (int index : state.selectedLinks)
            {
                // The selection is kept as indices, which may be out of range for the present
                // network; such entries are passed over.
                if (index >= 0 && static_cast<unsigned>(index) < network.GetLinkCount())
                    linkDrawer->DrawLink(canvas, *network.GetLink(index), state, conversion);
            }
            linkDrawer->EndDraw(canvas);
        }
    }
    // Nodes come last so that they cover the ends of the links.
    if (state.Setting("shownodes") == "true")
        nodeDrawer->DrawNodes(canvas, state, conversion);
}

// The rectangle is ignored and the complete layer is drawn, so a partial refresh costs as much as
// a full one.
void HxNetworkLayer::DrawRect(HxDrawingSurface& surface, const HxWorldRect& /*rect*/,
                              const HxPixel2WorldCoorConv& conversion)
{
    Draw(surface, conversion);
}

// Reloads the legends from the files named in the settings and then reads the network again,
// dropping selection, drag state and commands of the old one. The result is false when the link
// colour legend or the network cannot be read.
bool HxNetworkLayer::ApplySettings()
{
    for (std::size_t type = 0; type < 4; ++type)
    {
        const std::string file = GetSetting(LegendFileSettings[type]);
        // A legend without a file name keeps its present classes.
        if (file.empty())
            continue;
        m_OwnLegends[type]->SetFileName(file);
        if (type == 0)
        {
            try
            {
                HxLegendEditing::ReadForLayer(*m_OwnLegends[type], file);
            }
            catch (const HxTextException&)
            {
                // The failed read may have changed the legend already, so the drawing copies are
                // brought up to date before leaving.
                PublishLegends();
                return false;
            }
        }
        else
            HxLegendEditing::ReadForLayer(*m_OwnLegends[type], file);
    }
    const bool editable = GetSetting("editable") == "true";
    // These are the two colour legends. Their selected class supplies the value for newly added
    // links and nodes, see GetClassValue, so an editable layer gets class 0 when none is selected,
    // while a layer that is not editable has no selection.
    for (std::size_t type : {std::size_t(0), std::size_t(2)})
    {
        HxMapLegend& legend = *m_OwnLegends[type];
        if (!editable)
            legend.SetSelectedIndex(-1);
        else if (legend.GetSelectedIndex() < 0)
            legend.SetSelectedIndex(0);
    }
    PublishLegends();
    if (m_DataReader)
    {
        // Waits for a drawing of the network that the reader is about to free.
        const std::lock_guard<std::mutex> drawing(m_NetworkMutex);
        // Comes before the read, as long as m_Network still names the old network whose commands
        // are to be removed.
        ForgetNetworkCommands();
        SetSelection({}, {});
        // The snap target is an index into the old network and would point at some other node, or
        // at none, in the new one.
        m_SnapTarget = -1;
        m_Dragging = false;
        m_NetworkToken.reset();
        HxNetwork2* network = nullptr;
        // As for a polygon layer, a network that cannot be read fails the settings; what was read stays.
        const bool read = m_DataReader->Read(network, 0);
        // Stored even when the read fails, so the layer shows whatever the reader delivered, or
        // has no network if the pointer stayed null.
        m_Network = network;
        // A new token goes with each network that is read; commands made from now on receive it
        // through SetNetworkToken.
        m_NetworkToken = std::make_shared<const int>(0);
        return read;
    }
    return true;
}

HxWorldRect HxNetworkLayer::GetExtent() const
{
    HxWorldRect extent;
    if (m_Network == nullptr)
        return extent;
    const HxNetwork2::Lock lock(m_Network);
    if (!m_Network->GetExtends(extent))
        return HxWorldRect();
    return extent;
}

// Returns false and leaves x and y as they were while the layer has no initialised conversion, so
// callers must test the result before using them.
bool HxNetworkLayer::ToWorld(const HxPixelPoint& point, double& x, double& y) const
{
    const HxPixel2WorldCoorConv* conversion = GetPixel2WorldCoorConv();
    if (conversion == nullptr || !conversion->IsInitialized())
        return false;
    conversion->Pixel2World(point.x, point.y, x, y);
    return true;
}

double HxNetworkLayer::PixelsPerWorldUnit() const
{
    const HxPixel2WorldCoorConv* conversion = GetPixel2WorldCoorConv();
    if (conversion == nullptr || !conversion->IsInitialized())
        return 0.0;
    const double world = conversion->ScreenDistance2WorldDistance(1, true);
    // Inverts the world length of one pixel: if a pixel covers 0.5 world units, the result is 2. A
    // length of 0 gives 0 instead of a division by zero.
    return world > 0.0 ? 1.0 / world : 0.0;
}

// Finds at most one element. Nodes are tried first, so a node wins over the links that end in it;
// links are tried only when no node is near enough.
HxNetworkLayer::Hit HxNetworkLayer::HitTest(const HxPixelPoint& point) const
{
    Hit hit;
    double x = 0.0;
    double y = 0.0;
    if (m_Network == nullptr || !ToWorld(point, x, y))
        return hit;
    const double scale = PixelsPerWorldUnit();
    const auto within = [&](double distance)
    {
        // The distance is rounded to whole pixels and must be less than the tolerance. At 2 pixels
        // per unit a distance of 1.3 is 2.6 pixels, rounded to 3, which is a hit only for a
        // tolerance above 3.
        return m_HitTolerance > std::floor(scale * distance + 0.5);
    };
    const HxNetwork2::Lock lock(m_Network);
    if (GetSetting("shownodes") == "true")
    {
        const Node* nearest = FindClosestNode(*m_Network, x, y);
        if (nearest != nullptr && within(dPointToPoint(x, y, nearest->GetX(), nearest->GetY())))
        {
            hit.node = static_cast<int>(nearest->GetIndex());
            return hit;
        }
    }
    if (GetSetting("showlinks") == "true")
    {
        const Link* nearest = nullptr;
        double best = std::numeric_limits<double>::infinity();
        for (const Link* link : m_Network->links)
        {
            const double distance = DistanceToLink(link, x, y);
            // The strict comparison keeps the first of several links at the same distance.
            if (distance < best)
            {
                best = distance;
                nearest = link;
            }
        }
        if (nearest != nullptr && within(best))
            hit.link = static_cast<int>(nearest->GetIndex());
    }
    return hit;
}

// Returns the index of the nearest node within the snap distance of a world point, or -1. A
// "snapdistance" setting that is not a whole number turns snapping off.
int HxNetworkLayer::FindSnapTarget(double x, double y) const
{
    int pixels = 0;
    const HxPixel2WorldCoorConv* conversion = GetPixel2WorldCoorConv();
    if (m_Network == nullptr || conversion == nullptr || !conversion->IsInitialized() ||
        !ParseInt32(GetSetting("snapdistance"), pixels))
        return -1;
    // Converts the pixel distance for the present zoom: 10 pixels at 0.5 units a pixel allow 5
    // world units.
    const double radius = static_cast<double>(pixels) * conversion->ScreenDistance2WorldDistance(1, true);
    const std::vector<int> selected = GetSelectedNodes();
    // The first selected node is the one being dragged. It has to be left out, since it lies at or
    // near the pointer and would snap to itself.
    const int dragged = selected.empty() ? -1 : selected.front();
    const HxNetwork2::Lock lock(m_Network);
    int target = -1;
    double best = std::numeric_limits<double>::infinity();
    for (const Node* node : m_Network->nodes)
    {
        if (node->GetIndex() == dragged)
            continue;
        const double distance = dPointToPoint(x, y, node->GetX(), node->GetY());
        if (distance <= radius && distance < best)
        {
            best = distance;
            target = static_cast<int>(node->GetIndex());
        }
    }
    return target;
}

// Asks the node drawer for the area, because only the drawer knows how large a node appears. It
// locks m_StateMutex, so a caller must not hold that mutex.
HxWorldRect HxNetworkLayer::NodeExtent(const Node& node) const
{
    const HxPixel2WorldCoorConv* conversion = GetPixel2WorldCoorConv();
    std::shared_ptr<HxNetworkDrawerNodes> drawer;
    {
        // The block ends before TakeDrawState is called, which takes the same mutex; std::mutex
        // cannot be locked twice by one thread.
        const std::lock_guard<std::mutex> lock(m_StateMutex);
        drawer = m_NodeDrawer;
    }
    // Without a conversion a pixel size has no world size, so the area shrinks to the node's
    // position.
    if (conversion == nullptr || !conversion->IsInitialized())
        return HxWorldRect(node.GetX(), node.GetY(), node.GetX(), node.GetY());
    const DrawState state = TakeDrawState();
    return drawer->GetNodeExtent(node, state, *conversion);
}

HxWorldRect HxNetworkLayer::LinkBounds(const Link& link)
{
    const std::vector<HxWorldPoint> points = LinkPoints(link);
    if (points.empty())
        return HxWorldRect();
    // Starts from the first point and not from a default rectangle, whose own coordinates would
    // otherwise become part of the bounds.
    HxWorldRect bounds(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const HxWorldPoint& p : points)
        bounds = Union(bounds, p.x, p.y);
    return bounds;
}

// Empties the selection and returns the areas its elements covered. The caller adds the areas of
// its own change and passes them to EmitAreas together, so that old highlights are repainted too.
std::vector<HxWorldRect> HxNetworkLayer::ClearSelection()
{
    std::vector<HxWorldRect> areas;
    const std::vector<int> nodes = GetSelectedNodes();
    const std::vector<int> links = GetSelectedLinks();
    if (m_Network != nullptr)
    {
        const HxNetwork2::Lock lock(m_Network);
        for (int index : nodes)
        {
            if (index >= 0 && static_cast<unsigned>(index) < m_Network->GetNodeCount())
                areas.push_back(NodeExtent(*m_Network->GetNode(index)));
        }
        for (int index : links)
        {
            if (index >= 0 && static_cast<unsigned>(index) < m_Network->GetLinkCount())
                areas.push_back(LinkBounds(*m_Network->GetLink(index)));
        }
    }
    SetSelection({}, {});
    return areas;
}

// The second argument tells the receiver that more areas follow: three areas are sent with true,
// true, false. An empty list sends nothing. The mouse and delete handlers call this after
// releasing the network lock, because a receiver that draws takes m_NetworkMutex first and would
// otherwise lock in the opposite order.
void HxNetworkLayer::EmitAreas(const std::vector<HxWorldRect>& areas)
{
    for (std::size_t i = 0; i < areas.size(); ++i)
        SignalAreaChanged().emit(areas[i], i + 1 < areas.size());
}

// Fetches the value of the class selected in a legend. It returns false and leaves value alone
// when no class is selected or the index is past the last class.
bool HxNetworkLayer::GetClassValue(int type, double& value) const
{
    const HxMapLegend& legend = *m_OwnLegends[static_cast<std::size_t>(type)];
    const int index = legend.GetSelectedIndex();
    if (index < 0 || index >= legend.GetNClasses())
        return false;
    value = legend.GetValue(index);
    return true;
}

// What a press does depends on m_EditMode: 0 selects, 1 adds a node, and 2 starts a link. In modes
// 1 and 2 a new node becomes the selection, so the mouse moves that follow drag it.
void HxNetworkLayer::OnLButtonDown(unsigned flags, const HxPixelPoint& point)
{
    m_Dragging = true;
    m_LastPoint = point;
    m_PressPoint = point;
    if (m_Network == nullptr)
        return;
    double x = 0.0;
    double y = 0.0;
    if (m_EditMode == 0)
    {
        std::vector<HxWorldRect> areas;
        // A plain click replaces the selection, while a click with Control adds to it. The same
        // element can then be in the list twice, which DeleteSelection allows for by using sets.
        if ((flags & ControlKey) == 0)
            areas = ClearSelection();
        const Hit hit = HitTest(point);
        {
            const HxNetwork2::Lock lock(m_Network);
            // Taken inside the network lock, as elsewhere in the layer. It is given up before the
            // next block, because NodeExtent locks m_StateMutex itself.
            const std::lock_guard<std::mutex> state(m_StateMutex);
            if (hit.link >= 0)
                m_SelectedLinks.push_back(hit.link);
            if (hit.node >= 0)
                m_SelectedNodes.push_back(hit.node);
        }
        {
            const HxNetwork2::Lock lock(m_Network);
            if (hit.link >= 0)
                areas.push_back(LinkBounds(*m_Network->GetLink(hit.link)));
            if (hit.node >= 0)
                areas.push_back(NodeExtent(*m_Network->GetNode(hit.node)));
        }
        EmitAreas(areas);
    }
    else if (m_EditMode == 1 && IsEditingAllowed() && ToWorld(point, x, y))
    {
        std::vector<HxWorldRect> areas = ClearSelection();
        auto command = std::make_shared<HxNetwork2AddNodeCommand>(x, y, m_Network);
        command->SetNetworkToken(m_NetworkToken);
        GetCommandHistory().AddCommand(command);
        {
            const HxNetwork2::Lock lock(m_Network);
            // The node is fetched only after AddCommand and used without a test, so the command
            // must have created it by then.
            Node* node = command->GetNode();
            const int field = m_Network->GetNodePropertyFieldIndex(GetSetting("nodecolormasterfield"));
            double value = 0.0;
            // The new node takes the value of the class selected in the node colour legend, so it
            // appears in that class's colour.
            if (field >= 0 && node->GetProperties().size() > static_cast<unsigned>(field) &&
                GetClassValue(2, value))
                node->SetPropertyValue(static_cast<unsigned>(field), value);
            SetSelection({static_cast<int>(node->GetIndex())}, {});
            areas.push_back(NodeExtent(*node));
        }
        EmitAreas(areas);
    }
    else if (m_EditMode == 2 && IsEditingAllowed() && ToWorld(point, x, y))
    {
        std::vector<HxWorldRect> areas = ClearSelection();
        // Searched after the selection has been cleared, so no node is left out as the dragged
        // one.
        const int target = FindSnapTarget(x, y);
        // Both ends start at the pressed point; dragging node 2 then stretches the link.
        auto command = std::make_shared<HxNetwork2AddLinkCommand>(m_Network, x, y, x, y);
        command->SetNetworkToken(m_NetworkToken);
        {
            const HxNetwork2::Lock lock(m_Network);
            // The start is tied to an existing node before the command goes into the history.
            if (target >= 0)
                command->StartAtNode(m_Network->GetNode(target));
        }
        GetCommandHistory().AddCommand(command);
        // Kept as a weak reference, so OnLButtonUp can finish this command if it still exists
        // without prolonging its life.
        m_DraggedLink = command;
        {
            const HxNetwork2::Lock lock(m_Network);
            Link* link = command->GetLink();
            const int field = m_Network->GetLinkPropertyFieldIndex(GetSetting("colormasterfield"));
            double value = 0.0;
            if (field >= 0 && link->GetProperties().size() > static_cast<unsigned>(field) &&
                GetClassValue(0, value))
                link->SetPropertyValue(static_cast<unsigned>(field), value);
            // Selecting node 2 makes it the node that OnMouseMove drags and OnLButtonUp may join
            // to another one.
            SetSelection({static_cast<int>(command->GetNode2()->GetIndex())}, {});
            areas.push_back(LinkBounds(*link));
            areas.push_back(NodeExtent(*command->GetNode2()));
        }
        EmitAreas(areas);
    }
}

// Reports the pointer position, and during a drag moves the first selected node along with it. The
// node is only placed on a snap target here; joining the two waits for OnLButtonUp.
void HxNetworkLayer::OnMouseMove(unsigned flags, const HxPixelPoint& point)
{
    double x = 0.0;
    double y = 0.0;
    if (!ToWorld(point, x, y))
        return;
    m_SignalMousePosition.emit(HxWorldPoint(x, y));
    // Only nodes can be dragged, so a selection that contains a link ends the handling here.
    if (m_Network == nullptr || !IsEditingAllowed() || !m_Dragging || !GetSelectedLinks().empty())
        return;
    if ((flags & ControlKey) == 0)
    {
        m_SnapTarget = FindSnapTarget(x, y);
        if (m_SnapTarget >= 0)
        {
            const HxNetwork2::Lock lock(m_Network);
            const Node* target = m_Network->GetNode(m_SnapTarget);
            // The dragged node takes the target's exact coordinates, which shows the user where it
            // would be joined. Holding Control switches this off.
            x = target->GetX();
            y = target->GetY();
        }
    }
    const std::vector<int> selected = GetSelectedNodes();
    std::string status;
    std::vector<HxWorldRect> areas;
    {
        const HxNetwork2::Lock lock(m_Network);
        Node* dragged = nullptr;
        if (!selected.empty() && selected.front() >= 0 &&
            static_cast<unsigned>(selected.front()) < m_Network->GetNodeCount())
            dragged = m_Network->GetNode(selected.front());
        if (dragged != nullptr)
        {
            // The areas of the node and its links are taken before and after the move, since both
            // the old and the new picture have to be repainted.
            areas.push_back(NodeExtent(*dragged));
            for (const Link* link : dragged->InLinks())
                areas.push_back(LinkBounds(*link));
            for (const Link* link : dragged->OutLinks())
                areas.push_back(LinkBounds(*link));
            m_Network->SetCoords(dragged, x, y);
            areas.push_back(NodeExtent(*dragged));
            for (const Link* link : dragged->InLinks())
                areas.push_back(LinkBounds(*link));
            for (const Link* link : dragged->OutLinks())
                areas.push_back(LinkBounds(*link));
        }
        if (m_EditMode == 0 && dragged != nullptr)
            status = Text(dragged->GetX()) + "," + Text(dragged->GetY());
        else if (m_EditMode == 2 && dragged != nullptr && !dragged->InLinks().empty())
        {
            // The node dragged in this mode is the far end of the new link, so its first incoming
            // link is the one to describe. In other cases the status text stays empty.
            const Link* link = dragged->InLinks().front();
            if (link->GetNode1() != nullptr && link->GetNode2() != nullptr)
            {
                status = "Line from (" + Text(link->GetNode1()->GetX()) + "," +
                         Text(link->GetNode1()->GetY()) + ") to (" + Text(link->GetNode2()->GetX()) + "," +
                         Text(link->GetNode2()->GetY()) + ")";
            }
        }
    }
    EmitAreas(areas);
    SignalStatusText().emit(status);
    m_LastPoint = point;
}

// Ends a drag. When the node was last placed on a snap target, the two nodes become one; otherwise
// it stays where it was dropped.
void HxNetworkLayer::OnLButtonUp(unsigned /*flags*/, const HxPixelPoint& /*point*/)
{
    m_Dragging = false;
    if (m_Network == nullptr || !IsEditingAllowed())
        return;
    const std::vector<int> selected = GetSelectedNodes();
    if (m_SnapTarget < 0 || selected.empty() || selected.front() == m_SnapTarget)
    {
        m_SnapTarget = -1;
        return;
    }
    std::vector<HxWorldRect> areas;
    bool direct = false;
    {
        const HxNetwork2::Lock lock(m_Network);
        // The target was found during an earlier mouse move, so both indices are checked again
        // before they are used.
        if (static_cast<unsigned>(m_SnapTarget) >= m_Network->GetNodeCount() || selected.front() < 0 ||
            static_cast<unsigned>(selected.front()) >= m_Network->GetNodeCount())
        {
            m_SnapTarget = -1;
            return;
        }
        // Both nodes are held as pointers from here on, because an index may no longer fit once a
        // node has been deleted.
        Node* target = m_Network->GetNode(m_SnapTarget);
        Node* dragged = m_Network->GetNode(selected.front());
        // Taken now, because the dragged node may be gone when the areas are sent.
        areas.push_back(NodeExtent(*dragged));
        if (m_EditMode == 0)
        {
            // The link lists are copied because ConnectNode1 and ConnectNode2 take links away from
            // the dragged node, which would disturb a loop over its own lists.
            const std::vector<Link*> in = dragged->InLinks();
            const std::vector<Link*> out = dragged->OutLinks();
            for (auto link = in.rbegin(); link != in.rend(); ++link)
                (*link)->ConnectNode2(target);
            for (auto link = out.rbegin(); link != out.rend(); ++link)
                (*link)->ConnectNode1(target);
            // Comes after the links have moved to the target, so that no link still refers to the
            // node being deleted.
            m_Network->DeleteNode(dragged);
            direct = true;
        }
        else if (m_EditMode == 2)
        {
            const std::shared_ptr<HxNetwork2AddLinkCommand> command = m_DraggedLink.lock();
            // If the command that created the link still exists, it moves the end itself and the
            // history stays usable. Otherwise the link is reconnected directly on the network.
            if (command && command->GetNode2() == dragged)
                command->EndAtNode(target);
            else if (!dragged->InLinks().empty())
            {
                dragged->InLinks().front()->ConnectNode2(target);
                m_Network->DeleteNode(dragged);
                direct = true;
            }
        }
        else
        {
            m_SnapTarget = -1;
            return;
        }
        // The index is read from the node after the merge and not taken from m_SnapTarget, as
        // deleting the other node may have shifted it.
        SetSelection({static_cast<int>(target->GetIndex())}, {});
        areas.push_back(NodeExtent(*target));
        for (const Link* link : target->InLinks())
            areas.push_back(LinkBounds(*link));
        for (const Link* link : target->OutLinks())
            areas.push_back(LinkBounds(*link));
    }
    // Links and nodes were changed without a command, so recorded commands no longer match the
    // network and are removed.
    if (direct)
        ForgetNetworkCommands();
    m_SnapTarget = -1;
    EmitAreas(areas);
}

void HxNetworkLayer::OnLButtonDblClk(unsigned /*flags*/, const HxPixelPoint& /*point*/)
{
    ShowProperties();
}

void HxNetworkLayer::OnRButtonDown(unsigned /*flags*/, const HxPixelPoint& /*point*/) {}

// Keeps the selection when the click is near one of its elements, so that a menu command applies
// to all of it. Elsewhere the click first selects what lies under the pointer.
void HxNetworkLayer::OnContextMenu(const HxPixelPoint& point, std::vector<HxContextMenuItem>& items)
{
    bool nearSelection = false;
    double x = 0.0;
    double y = 0.0;
    if (m_Network != nullptr && ToWorld(point, x, y))
    {
        // The same tolerance in pixels as a click.
        const double scale = PixelsPerWorldUnit();
        const auto within = [&](double distance)
        {
            return m_HitTolerance > std::floor(scale * distance + 0.5);
        };
        const std::vector<int> nodes = GetSelectedNodes();
        const std::vector<int> links = GetSelectedLinks();
        const HxNetwork2::Lock lock(m_Network);
        for (int index : nodes)
        {
            if (index >= 0 && static_cast<unsigned>(index) < m_Network->GetNodeCount())
            {
                const Node* node = m_Network->GetNode(index);
                nearSelection = nearSelection || within(dPointToPoint(x, y, node->GetX(), node->GetY()));
            }
        }
        for (int index : links)
        {
            if (index >= 0 && static_cast<unsigned>(index) < m_Network->GetLinkCount())
                nearSelection = nearSelection || within(DistanceToLink(m_Network->GetLink(index), x, y));
        }
    }
    if (!nearSelection)
    {
        // Plays a left click without Control, which replaces the selection. The matching release
        // is needed to end the drag that the press begins.
        OnLButtonDown(0, point);
        OnLButtonUp(0, point);
    }
    // Deleting is offered only for an editable layer; the properties item is added in either case,
    // and the dialog is then set to be not editable.
    if (GetSetting("editable") == "true")
    {
        items.push_back(HxContextMenuItem{MFCUtils::LoadResourceString(DeleteString), DeleteCommand});
        items.push_back(HxContextMenuItem{"HX_SEPARATOR", 0});
    }
    items.push_back(HxContextMenuItem{MFCUtils::LoadResourceString(PropertiesString), PropertiesCommand});
}

void HxNetworkLayer::OnKeyDown(unsigned key, unsigned /*repeatCount*/, unsigned /*flags*/)
{
    if (key == DeleteKey)
        DeleteSelection();
}

void HxNetworkLayer::OnContextMenuCommand(unsigned id)
{
    if (id == DeleteCommand)
        DeleteSelection();
    else if (id == PropertiesCommand)
        ShowProperties();
}

void HxNetworkLayer::DeleteSelection()
{
    if (GetSetting("editable") != "true" || m_Network == nullptr)
        return;
    // Sets remove duplicates, and descending order makes the deletion start at the highest index:
    // with 2 and 5 selected, 5 goes first and 2 still names the same element.
    std::set<int, std::greater<int>> nodes;
    std::set<int, std::greater<int>> links;
    std::vector<HxWorldRect> areas;
    {
        const HxNetwork2::Lock lock(m_Network);
        {
            // Reads and clears the selection in one step. The lock must end with this block,
            // because NodeExtent takes it again further down.
            const std::lock_guard<std::mutex> state(m_StateMutex);
            nodes.insert(m_SelectedNodes.begin(), m_SelectedNodes.end());
            links.insert(m_SelectedLinks.begin(), m_SelectedLinks.end());
            m_SelectedNodes.clear();
            m_SelectedLinks.clear();
        }
        const long nodeCount = m_Network->GetNodeCount();
        const long linkCount = m_Network->GetLinkCount();
        // Indices that do not exist in the network are removed first, since the loops below use
        // them without a test.
        for (auto it = nodes.begin(); it != nodes.end();)
            it = (*it < 0 || *it >= nodeCount) ? nodes.erase(it) : std::next(it);
        for (auto it = links.begin(); it != links.end();)
            it = (*it < 0 || *it >= linkCount) ? links.erase(it) : std::next(it);
        // Remembers which links the user selected, before the links attached to selected nodes are
        // added. Only the ends of these are examined for nodes left alone.
        const std::set<int, std::greater<int>> selectedLinks = links;
        for (int index : nodes)
        {
            const Node* node = m_Network->GetNode(index);
            // A link cannot stay without its node, so the links of a deleted node are deleted with
            // it.
            for (const Link* link : node->InLinks())
                links.insert(static_cast<int>(link->GetIndex()));
            for (const Link* link : node->OutLinks())
                links.insert(static_cast<int>(link->GetIndex()));
        }
        for (int index : selectedLinks)
        {
            const Link* link = m_Network->GetLink(index);
            for (const Node* end : {link->GetNode1(), link->GetNode2()})
            {
                // An end node goes too when this link is its only one. For a link A-B where B has
                // two more links, A is deleted and B stays. The links are counted before the
                // deletion, so a node between two selected links counts 2 and stays.
                if (end != nullptr && end->InLinks().size() + end->OutLinks().size() == 1)
                    nodes.insert(static_cast<int>(end->GetIndex()));
            }
        }
        // Links are deleted before nodes, so that no link is left with a deleted end. Each area is
        // taken just before its element disappears.
        for (int index : links)
        {
            Link* link = m_Network->GetLink(index);
            areas.push_back(LinkBounds(*link));
            m_Network->DeleteLink(link);
        }
        for (int index : nodes)
        {
            Node* node = m_Network->GetNode(index);
            areas.push_back(NodeExtent(*node));
            m_Network->DeleteNode(node);
        }
    }
    // The deletion is not recorded as a command, and older commands may refer to elements that are
    // gone.
    if (!links.empty() || !nodes.empty())
        ForgetNetworkCommands();
    EmitAreas(areas);
}

// The dialog shows one element, so nothing happens unless exactly one node or one link is
// selected.
void HxNetworkLayer::ShowProperties()
{
    const std::vector<int> nodes = GetSelectedNodes();
    const std::vector<int> links = GetSelectedLinks();
    if (links.size() == 1 && nodes.empty())
        EditElementProperties(true, links.front());
    else if (links.empty() && nodes.size() == 1)
        EditElementProperties(false, nodes.front());
}

// Shows the properties of one element by field name and turns the accepted changes into a command.
// The network is locked before and after the dialog but not while it is open, so drawing can go
// on.
void HxNetworkLayer::EditElementProperties(bool link, int index)
{
    if (m_Network == nullptr)
        return;
    // Lives until this method returns, which covers both the creation and the showing of the
    // dialog.
    std::optional<MFCUtils::HxResourceHandle> resources;
    if (link ? m_SwitchLinkDialogResources : m_SwitchNodeDialogResources)
        resources.emplace();
    std::unique_ptr<HxPropertiesDlgBase>& dialog = link ? m_LinkDialog : m_NodeDialog;
    // Made on first use and then kept for later calls.
    if (!dialog)
        dialog = HxPropertiesDlgBase::Create();
    if (!dialog)
        return;
    dialog->SetEditable(GetSetting("editable") == "true");
    HxNetwork2::HxNetworkElement* element = nullptr;
    {
        const HxNetwork2::Lock lock(m_Network);
        const unsigned count = link ? m_Network->GetLinkCount() : m_Network->GetNodeCount();
        if (index < 0 || static_cast<unsigned>(index) >= count)
            return;
        element = link ? static_cast<HxNetwork2::HxNetworkElement*>(m_Network->GetLink(index))
                       : static_cast<HxNetwork2::HxNetworkElement*>(m_Network->GetNode(index));
        HxPropertiesDlgBase::PropertyMap& map = dialog->GetProperties();
        map.clear();
        const unsigned fields = link ? m_Network->GetLinkPropertyCount() : m_Network->GetNodePropertyCount();
        // Stops at the shorter of the two lists, as an element may have fewer properties than the
        // network has fields.
        for (unsigned i = 0; i < fields && i < element->GetProperties().size(); ++i)
            map[link ? m_Network->GetLinkPropertyFieldName(i) : m_Network->GetNodePropertyFieldName(i)] =
                element->GetProperty(i);
    }
    if (dialog->DoModal() != 1)
        return;
    std::shared_ptr<LandweaveMFCUISDK::LayerViewer::HxNetwork2Command> command;
    {
        const HxNetwork2::Lock lock(m_Network);
        // The element may have gone while the dialog was open (a new network, a deletion).
        const unsigned count = link ? m_Network->GetLinkCount() : m_Network->GetNodeCount();
        // The index must still exist and lead to the same object. The old pointer is only compared
        // and not followed, because its element may have been freed.
        if (static_cast<unsigned>(index) >= count ||
            (link ? static_cast<HxNetwork2::HxNetworkElement*>(m_Network->GetLink(index))
                  : static_cast<HxNetwork2::HxNetworkElement*>(m_Network->GetNode(index))) != element)
            return;
        // The command gets the complete old and new lists. A field that the dialog's map does not
        // contain keeps its old value.
        const std::vector<HxProperty> old = element->GetProperties();
        std::vector<HxProperty> values = old;
        const HxPropertiesDlgBase::PropertyMap& map = dialog->GetProperties();
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const unsigned field = static_cast<unsigned>(i);
            const unsigned fields =
                link ? m_Network->GetLinkPropertyCount() : m_Network->GetNodePropertyCount();
            if (field >= fields)
                break;
            const auto found = map.find(link ? m_Network->GetLinkPropertyFieldName(field)
                                             : m_Network->GetNodePropertyFieldName(field));
            if (found != map.end())
                values[i] = found->second;
        }
        if (link)
            command = std::make_shared<HxNetwork2EditLinkPropertiesCommand>(
                m_Network, m_Network->GetLink(index), old, values);
        else
            command = std::make_shared<HxNetwork2EditNodePropertiesCommand>(
                m_Network, m_Network->GetNode(index), old, values);
    }
    command->SetNetworkToken(m_NetworkToken);
    GetCommandHistory().AddCommand(command);
}

HxLayerCursor HxNetworkLayer::GetCursor() const
{
    return HxLayerCursor::Arrow();
}

std::string HxNetworkLayer::GetToolTipText(double /*x*/, double /*y*/)
{
    return std::string();
}

std::string HxNetworkLayer::GetTypeName() const
{
    return "HxNetworkLayer";
}

const HxLayer::HxLayerInfo& HxNetworkLayer::GetInfo() const
{
    return m_Info;
}

HxNetworkDataProvider::HxNetworkDataProvider(const HxNetwork2* network, int field, bool links)
    : m_Network(network), m_Field(static_cast<unsigned>(field)), m_Links(links)
{
}

// This and the two helpers that follow take no lock themselves. The public methods that call them
// hold HxNetwork2::Lock, so that the count and the values belong together.
bool HxNetworkDataProvider::IsNumericField() const
{
    const unsigned count = m_Links ? m_Network->GetLinkPropertyCount() : m_Network->GetNodePropertyCount();
    if (m_Field >= count)
        return false;
    const HxPropertyInfo::PropType type =
        m_Links ? m_Network->GetLinkPropertyType(m_Field) : m_Network->GetNodePropertyType(m_Field);
    return type == HxPropertyInfo::ENumeric;
}

std::size_t HxNetworkDataProvider::Count() const
{
    return m_Links ? m_Network->GetLinkCount() : m_Network->GetNodeCount();
}

double HxNetworkDataProvider::Value(std::size_t index) const
{
    const HxNetwork2::HxNetworkElement* element =
        m_Links
            ? static_cast<const HxNetwork2::HxNetworkElement*>(m_Network->GetLink(static_cast<long>(index)))
            : static_cast<const HxNetwork2::HxNetworkElement*>(m_Network->GetNode(static_cast<long>(index)));
    // An element that lacks the field counts as 0, so there is one value for each element.
    if (element->GetProperties().size() <= m_Field)
        return 0.0;
    return element->GetProperty(m_Field).GetDoubleValue();
}

uint64_t HxNetworkDataProvider::GetNumberOfValues()
{
    const HxNetwork2::Lock lock(m_Network);
    return Count();
}

// Appends one value for each link or node and does not clear the vector first. For a field that is
// not numeric it returns false and adds nothing.
bool HxNetworkDataProvider::GetValues(std::vector<double>& values)
{
    const HxNetwork2::Lock lock(m_Network);
    if (!IsNumericField())
        return false;
    const std::size_t count = Count();
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(Value(i));
    return true;
}

// Appends random values followed by the smallest and largest value of the field, so that classes
// built from the sample span the full range.
bool HxNetworkDataProvider::GetRandomSample(std::vector<double>& values, unsigned sampleSize,
                                            unsigned numberOfValues)
{
    const HxNetwork2::Lock lock(m_Network);
    const std::size_t count = Count();
    if (!IsNumericField() || count == 0)
        return false;
    uint32_t seed = 0;
    // A set seed makes the sample repeatable.
    if (m_Seed)
        seed = *m_Seed;
    else
    {
        const boost::posix_time::ptime now = boost::posix_time::second_clock::local_time();
        // The clock has a resolution of one second, and the microseconds since midnight are cut to
        // 32 bits: 02:00:00 is 7200000000, which leaves 2905032704. Two calls within one second
        // draw the same sample.
        seed = static_cast<uint32_t>(static_cast<uint64_t>(now.time_of_day().total_microseconds()));
    }
    boost::random::mt19937 generator(seed);
    // Indices stay below the element count whatever the caller says the total is.
    const std::size_t total = std::min<std::size_t>(std::max(numberOfValues, 1u), count);
    // Both limits belong to the range. With 120 elements and a stated total of 500 the indices run
    // from 0 to 119, and a stated total of 0 is treated as 1. An element can be drawn more than
    // once.
    boost::random::uniform_int_distribution<std::size_t> draw(0, total - 1);
    // Counting from 2 leaves room for the two extremes: a sample size of 10 gives 8 draws plus 2.
    // Sizes below 2 still give the extremes.
    for (unsigned i = 2; i < sampleSize; ++i)
        values.push_back(Value(draw(generator)));
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    // Goes through the whole network and not just the first total elements, so the extremes are
    // those of the entire field.
    for (std::size_t i = 0; i < count; ++i)
    {
        const double v = Value(i);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    values.push_back(low);
    values.push_back(high);
    return true;
}
