/*
 * Makes network, point and polygon layers from a network in memory, an output port, an interface
 * port or shape files. Networks in memory and in ports go through NetworkLayer, which turns four
 * legends, four master fields and some flags into layer settings, while the file factories set up
 * their layers directly. The port factories keep the callback given to CreateLayer and call it
 * when the port is destroyed or, for an interface port, changes. The interface port factory reads
 * the file into a network of its own, detects edits by a modification counter, and on saving
 * writes a shape file and then stores its name in the port.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"

#include "LandweaveMFCUISDK/HxBrowsePresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"

#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxParamInterfacePort.h"

#include <boost/algorithm/string/predicate.hpp>

#include <exception>
#include <utility>

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;

namespace
{

// The slot order used throughout: link colour, link width, node colour, node width or radius. The
// master fields follow the same order, so a legend and its field share an index.
const char* const DefaultLegends[4] = {"LinkColour.txt", "LinkWidth.txt", "NodeColour.txt", "NodeWidth.txt"};
// Serves as the default for all four slots.
const char* const DefaultMasterField = "AccType";

const char* Bool(bool value)
{
    // Layer settings are passed as text, so flags have to be spelled out.
    return value ? "true" : "false";
}

bool IsShapeFileName(const HxFileName& file)
{
    // The case of the extension does not matter: "roads.SHP" passes, "roads.dbf" does not. The
    // no-file value is ruled out before its path is looked at.
    return !file.IsNoFile() && boost::algorithm::iequals(file.GetPath().extension().string(), ".shp");
}

boost::intrusive_ptr<HxNetworkLayer> NetworkLayer(HxDataReaderNetwork2* reader, const std::string& name,
                                                  const std::string (&legends)[4],
                                                  const std::string (&fields)[4], bool showNodes,
                                                  bool showLinks, bool editable)
{
    // The false keeps the pointer from adding a reference: it takes over the one the new layer
    // starts with. Adding another would keep the layer from ever being freed.
    boost::intrusive_ptr<HxNetworkLayer> layer(new HxNetworkLayer(), false);
    layer->SetDataReader(reader);
    // The setting names are irregular, but the slots are not: slot 2 is the node colour for both
    // "nodeslegendfilename" and "nodecolormasterfield", and slot 3 the node radius.
    layer->SetSetting("linkcolorlegendfilename", legends[0]);
    layer->SetSetting("linkwidthlegendfilename", legends[1]);
    layer->SetSetting("nodeslegendfilename", legends[2]);
    layer->SetSetting("nodeswidthlegendfilename", legends[3]);
    layer->SetSetting("colormasterfield", fields[0]);
    layer->SetSetting("widthmasterfield", fields[1]);
    layer->SetSetting("nodecolormasterfield", fields[2]);
    layer->SetSetting("noderadiusmasterfield", fields[3]);
    layer->SetSetting("shownodes", Bool(showNodes));
    layer->SetSetting("showlinks", Bool(showLinks));
    layer->SetSetting("editable", Bool(editable));
    // An editable layer has one kind of addition switched off, decided by showLinks alone. With
    // links shown, nodes cannot be added, even if nodes are shown too; without links, it is links
    // that cannot be added.
    if (editable)
        layer->SetSetting(showLinks ? "addnodesallowed" : "addlinksallowed", "false");
    layer->SetSetting("mapname", name);
    layer->SetSetting("showtooltiptext", "false");
    // Radius from the node-radius legend, colour from the node-colour legend.
    layer->SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(-1));
    layer->SetMapListItemDrawer(new HxMapListItemDrawerWithOnOffButton(layer.get()));
    // Stands after the settings and drawers above, so that they are all in place when it runs.
    layer->ApplySettings();
    return layer;
}

// For a network that belongs to the caller. The reader gets a plain pointer without a share in the
// ownership, so the network has to stay alive as long as the layer is in use.
boost::intrusive_ptr<HxNetworkLayer>
FreeNetworkLayer(HxNetwork2& network, const std::string& name, const std::string& linkColourLegend,
                 const std::string& linkWidthLegend, const std::string& nodeColourLegend,
                 const std::string& nodeWidthLegend, const std::string& colourField,
                 const std::string& widthField, const std::string& nodeColourField,
                 const std::string& nodeRadiusField, bool showNodes, bool showLinks, bool editable)
{
    // Packs the parameters into slot order. They are all strings, so the compiler does not notice
    // two that are swapped.
    const std::string legends[4] = {linkColourLegend, linkWidthLegend, nodeColourLegend, nodeWidthLegend};
    const std::string fields[4] = {colourField, widthField, nodeColourField, nodeRadiusField};
    return NetworkLayer(new HxDataReaderNetwork2PassThrough(&network), name, legends, fields, showNodes,
                        showLinks, editable);
}

/// Calls a copy of the stored callback: the callback may destroy the window that owns the factory.
void CallChanged(const std::function<void()>& stored, std::mutex& mutex)
{
    std::function<void()> changed;
    {
        // Held for the copy only. The callback may lead to another CreateLayer call, which locks
        // the same mutex to store its callback; a std::mutex still held here would block that.
        std::lock_guard<std::mutex> lock(mutex);
        changed = stored;
    }
    // The callback is empty until CreateLayer has made a layer, and a signal before that has no
    // effect.
    if (changed)
        changed();
}

} // namespace

boost::intrusive_ptr<HxNetworkLayer> CreateNetworkLayer(const HxNetwork2& network, const std::string& name)
{
    // The two flags at the end show both nodes and links; the layer is read-only, as with the
    // overload called here.
    return CreateNetworkLayer(network, name, DefaultLegends[0], DefaultLegends[1], DefaultLegends[2],
                              DefaultLegends[3], DefaultMasterField, DefaultMasterField, DefaultMasterField,
                              DefaultMasterField, true, true);
}

boost::intrusive_ptr<HxNetworkLayer>
CreateNetworkLayer(const HxNetwork2& network, const std::string& name, const std::string& linkColourLegend,
                   const std::string& linkWidthLegend, const std::string& nodeColourLegend,
                   const std::string& nodeWidthLegend, const std::string& colourField,
                   const std::string& widthField, const std::string& nodeColourField,
                   const std::string& nodeRadiusField, bool showNodes, bool showLinks)
{
    // A read-only layer does not change the network it reads.
    return FreeNetworkLayer(const_cast<HxNetwork2&>(network), name, linkColourLegend, linkWidthLegend,
                            nodeColourLegend, nodeWidthLegend, colourField, widthField, nodeColourField,
                            nodeRadiusField, showNodes, showLinks, false);
}

boost::intrusive_ptr<HxNetworkLayer>
CreateNetworkLayerEditable(HxNetwork2& network, const std::string& name, const std::string& linkColourLegend,
                           const std::string& linkWidthLegend, const std::string& nodeColourLegend,
                           const std::string& nodeWidthLegend, const std::string& colourField,
                           const std::string& widthField, const std::string& nodeColourField,
                           const std::string& nodeRadiusField, bool showNodes, bool showLinks)
{
    // The network is taken as non-const because edits in the layer go straight into the caller's
    // object. No file is written from here; keeping the result is up to the caller.
    return FreeNetworkLayer(network, name, linkColourLegend, linkWidthLegend, nodeColourLegend,
                            nodeWidthLegend, colourField, widthField, nodeColourField, nodeRadiusField,
                            showNodes, showLinks, true);
}

// ---------------------------------------------------------------------------------------------------

HxCreateNetworkLayer::~HxCreateNetworkLayer() = default;

std::string HxCreateNetworkLayer::GetLayerTypeName() const
{
    return "HxNetworkLayer";
}

void HxCreateNetworkLayer::SetLegends(const std::string& linkColour, const std::string& linkWidth,
                                      const std::string& nodeColour, const std::string& nodeWidth)
{
    // An empty string means "leave this slot alone", so a single legend can be replaced by passing
    // empty strings for the other three. A slot can therefore not be emptied this way.
    const std::string* given[4] = {&linkColour, &linkWidth, &nodeColour, &nodeWidth};
    for (std::size_t i = 0; i < 4; ++i)
        if (!given[i]->empty())
            m_Legends[i] = *given[i];
}

void HxCreateNetworkLayer::SetMasterField(const std::string& colour, const std::string& width,
                                          const std::string& nodeColour, const std::string& nodeRadius)
{
    // Follows the rule of SetLegends: empty arguments keep the present field.
    const std::string* given[4] = {&colour, &width, &nodeColour, &nodeRadius};
    for (std::size_t i = 0; i < 4; ++i)
        if (!given[i]->empty())
            m_MasterFields[i] = *given[i];
}

void HxCreateNetworkLayer::ApplyElementSettings(const HxNetworkMapElement& element)
{
    // These start out empty, so that slots the element does not fill keep their present value in
    // SetLegends and SetMasterField. An element with two legend files replaces slots 0 and 1 and
    // leaves 2 and 3; entries beyond the fourth are ignored.
    std::string legends[4];
    std::string fields[4];
    const std::vector<std::string>& elementLegends = element.GetLegendFiles();
    const std::vector<std::string>& elementFields = element.GetMasterFields();
    for (std::size_t i = 0; i < 4; ++i)
    {
        if (i < elementLegends.size())
            legends[i] = elementLegends[i];
        if (i < elementFields.size())
            fields[i] = elementFields[i];
    }
    SetLegends(legends[0], legends[1], legends[2], legends[3]);
    SetMasterField(fields[0], fields[1], fields[2], fields[3]);
    // Unlike the strings, the flags have no "not given" value and replace the earlier ones in any
    // case.
    SetShowNodes(element.ShowNodes());
    SetShowLinks(element.ShowLinks());
}

void HxCreateNetworkLayer::SetDefaults()
{
    // Overwrites every slot, so it has to run before SetLegends, SetMasterField or
    // ApplyElementSettings; a later call would discard what they set.
    for (std::size_t i = 0; i < 4; ++i)
    {
        m_Legends[i] = DefaultLegends[i];
        m_MasterFields[i] = DefaultMasterField;
    }
}

boost::intrusive_ptr<HxNetworkLayer> HxCreateNetworkLayer::MakeLayer(HxNetwork2* network,
                                                                     std::shared_ptr<HxNetwork2> shared,
                                                                     const std::string& name,
                                                                     bool editable) const
{
    // With a shared network the reader becomes a co-owner, and a layer still in use keeps its
    // network when the factory moves on to a new one. Otherwise the plain pointer is used, and the
    // network's owner has to outlast the layer.
    auto* reader = shared ? new HxDataReaderNetwork2PassThrough(std::move(shared))
                          : new HxDataReaderNetwork2PassThrough(network);
    return NetworkLayer(reader, name, m_Legends, m_MasterFields, m_ShowNodes, m_ShowLinks, editable);
}

// ---------------------------------------------------------------------------------------------------

std::map<std::string, HxCreateNetworkLayerFromOutputPort::GetNetworkFunction>
    HxCreateNetworkLayerFromOutputPort::m_GetNetworkFromOutputPortCallbacks;

HxCreateNetworkLayerFromOutputPort::HxCreateNetworkLayerFromOutputPort(const std::string& displayName,
                                                                       HxOutputPortBase* port, int index)
    : m_DisplayName(displayName), m_Port(port), m_Index(index)
{
    // Runs in the constructor, so that legends and fields set by the caller afterwards win over
    // the defaults.
    SetDefaults();
    // The port is used at once and must not be null. Its destruction is the only signal followed
    // here; a change of the output's value does not close the window.
    port->m_Destroyed.connect(
        sigc::mem_fun(*this, &HxCreateNetworkLayerFromOutputPort::OnOutputPortDestroyed));
}

HxCreateNetworkLayerFromOutputPort::HxCreateNetworkLayerFromOutputPort(HxOutputPortBase* port, int index)
    : HxCreateNetworkLayerFromOutputPort(std::string(), port, index)
{
}

HxCreateNetworkLayerFromOutputPort::~HxCreateNetworkLayerFromOutputPort() = default;

boost::intrusive_ptr<HxLayer>
HxCreateNetworkLayerFromOutputPort::CreateLayer(const std::function<void()>& changed)
{
    // The port is asked again at each call. Without a network the method leaves early, and a
    // callback stored by an earlier call stays in place.
    const HxNetwork2* network = GetNetworkFromOutputPort();
    if (network == nullptr)
        return nullptr;
    // The port's network outlives the layer: its destroyed signal closes the window first.
    boost::intrusive_ptr<HxLayer> layer =
        MakeLayer(const_cast<HxNetwork2*>(network), nullptr, m_DisplayName, false);
    {
        // The port may signal on a simulation thread, which then reads m_Changed in CallChanged;
        // both sides take this mutex.
        std::lock_guard<std::mutex> lock(m_ChangedMutex);
        m_Changed = changed;
    }
    return layer;
}

void HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType(const std::string& typeName,
                                                              GetNetworkFunction getNetwork)
{
    // emplace keeps an existing entry: a second registration under the same name has no effect
    // until the first one is removed.
    m_GetNetworkFromOutputPortCallbacks.emplace(typeName, std::move(getNetwork));
}

void HxCreateNetworkLayerFromOutputPort::RemoveCustomNetworkType(const std::string& typeName)
{
    // An unknown name is ignored.
    m_GetNetworkFromOutputPortCallbacks.erase(typeName);
}

const HxNetwork2* HxCreateNetworkLayerFromOutputPort::GetNetworkFromOutputPort() const
{
    // The map is walked in name order and the first callback with a network wins. If "A" and "B"
    // both accept the port, "A" decides. These callbacks are the only source, so without a
    // registration there is no layer.
    for (const auto& entry : m_GetNetworkFromOutputPortCallbacks)
    {
        // Calling an empty std::function would throw, so an entry registered without one is passed
        // over.
        if (!entry.second)
            continue;
        if (const HxNetwork2* network = entry.second(m_Port, m_Index))
            return network;
    }
    return nullptr;
}

void HxCreateNetworkLayerFromOutputPort::OnOutputPortDestroyed(const HxOutputPortBase&)
{
    // The layer reads the port's own network through a plain pointer, so its window has to go
    // before the port's data does.
    CallChanged(m_Changed, m_ChangedMutex);
}

// ---------------------------------------------------------------------------------------------------

std::map<std::string, HxCreateNetworkLayerFromInterfacePort::GetFileNameFunction>
    HxCreateNetworkLayerFromInterfacePort::m_GetFileNameFromInterfacePortCallbacks;
// Filled under the same type names as the readers, but searched on its own when a name is stored.
std::map<std::string, HxCreateNetworkLayerFromInterfacePort::SetFileNameFunction>
    HxCreateNetworkLayerFromInterfacePort::m_SetFileNameInInterfacePortCallbacks;

HxCreateNetworkLayerFromInterfacePort::HxCreateNetworkLayerFromInterfacePort(const std::string& displayName,
                                                                             HxInterfacePortBase* port,
                                                                             int index, ptime time)
    : m_DisplayName(displayName), m_Port(port), m_Index(index), m_Time(time)
{
    SetDefaults();
    // A null port is allowed. No signal is connected then, the file name is the no-file value, and
    // CreateLayer answers null.
    if (port == nullptr)
        return;
    port->m_Destroyed.connect(
        sigc::mem_fun(*this, &HxCreateNetworkLayerFromInterfacePort::OnInterfacePortDestroyed));
    // A new value is not loaded into the open layer; like the port's destruction, it only runs the
    // stored callback.
    port->ConnectToCachedValueChanged(
        sigc::mem_fun(*this, &HxCreateNetworkLayerFromInterfacePort::OnInterfacePortChanged));
}

HxCreateNetworkLayerFromInterfacePort::~HxCreateNetworkLayerFromInterfacePort() = default;

boost::intrusive_ptr<HxLayer>
HxCreateNetworkLayerFromInterfacePort::CreateLayer(const std::function<void()>& changed)
{
    // Read from the port at each call, so a layer made after a change shows the port's present
    // file.
    const HxFileName shapeFile = GetFileNameFromInterfacePort();
    if (!IsShapeFileName(shapeFile))
        return nullptr;
    // Layers made before keep the network they were made over until they go.
    m_Network = std::make_shared<HxNetwork2>();
    // The attribute table is expected beside the shape file under the same base name: "roads.shp"
    // goes with "roads.dbf". Only this copy of the path is changed.
    boost::filesystem::path tableFile = shapeFile.GetPath();
    tableFile.replace_extension(".dbf");
    if (!ReadShapeFile(*m_Network, shapeFile.GetPath().string().c_str(), tableFile.string().c_str(), false))
        return nullptr;
    // Passing the shared pointer makes the layer's reader a co-owner of the network.
    boost::intrusive_ptr<HxLayer> layer = MakeLayer(m_Network.get(), m_Network, m_DisplayName, m_Editable);
    {
        // The baseline for IsModified, taken after the file has been read and the layer built, so
        // that counter steps made by loading do not pass for edits. The lock is needed because the
        // drawing worker uses the network too.
        HxNetwork2::Lock lock(*m_Network);
        m_ModificationCounter = m_Network->GetModificationCounter();
    }
    {
        std::lock_guard<std::mutex> lock(m_ChangedMutex);
        m_Changed = changed;
    }
    return layer;
}

bool HxCreateNetworkLayerFromInterfacePort::IsModified(boost::intrusive_ptr<HxLayer>) const
{
    // Nothing has been loaded yet, so there is nothing to save.
    if (!m_Network)
        return false;
    HxNetwork2::Lock lock(*m_Network);
    // Compares with the count noted in CreateLayer: with a baseline of 12, a counter of 12 means
    // unchanged and 13 means edited. The layer argument plays no part, as the answer concerns the
    // factory's current network.
    return m_Network->GetModificationCounter() > m_ModificationCounter;
}

bool HxCreateNetworkLayerFromInterfacePort::SaveChanges(boost::intrusive_ptr<HxLayer> layer)
{
    if (!layer || !m_Network)
        return false;
    using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;
    // The port's present file is the starting name of the dialog, which replaces it with the
    // user's choice. A cancelled dialog ends the save before anything is written.
    HxFileName name = GetFileNameFromInterfacePort();
    if (!HxFileBrowsePresenter::Browse(
            name, HxFileBrowsePresenter::NetworkMapFilter + HxFileBrowsePresenter::CloseFileFilter,
            "Save map '" + m_DisplayName + "'", false))
        return false;
    // Exceptions from the path handling, the writing or the port are turned into a plain false,
    // which the caller reports like any other failed save.
    try
    {
        // The user may have chosen a name with another extension, and CreateLayer would refuse
        // such a file later.
        if (!IsShapeFileName(name))
            return false;
        // The network the layer edits, held while it is written: the drawing worker reads it too.
        const std::shared_ptr<HxNetwork2> network = m_Network;
        // Declared outside the block so that the network is unlocked before the name goes to the
        // port. The port's signal can run code that locks the network again, such as IsModified.
        bool written = false;
        {
            HxNetwork2::Lock lock(*network);
            const std::string file = name.GetPath().string();
            // A shape file holds one kind of shape, so links win when there are any: 5 links and 6
            // nodes give a links file, 0 links and 6 nodes a nodes file. With neither, link
            // properties mark the network as one of links, and it stays a links file even when
            // empty.
            if (network->GetLinkCount() > 0 ||
                (network->GetNodeCount() == 0 && network->GetLinkPropertyCount() > 0))
                written = WriteLinksShapeFile(*network, file.c_str());
            else
                written = WriteNodesShapeFile(*network, file.c_str());
        }
        // Storing the name fires the port's changed signal, which may close the window and rebuild
        // what owns this factory: nothing of it is used after.
        return written && SetFileNameInInterfacePort(name);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void HxCreateNetworkLayerFromInterfacePort::AddCustomNetworkType(const std::string& typeName,
                                                                 GetFileNameFunction getFile,
                                                                 SetFileNameFunction setFile)
{
    // The two functions are entered separately, and a name already present in either registry
    // keeps its old function there. An empty setFile is accepted; SetFileNameInInterfacePort skips
    // it.
    m_GetFileNameFromInterfacePortCallbacks.emplace(typeName, std::move(getFile));
    m_SetFileNameInInterfacePortCallbacks.emplace(typeName, std::move(setFile));
}

void HxCreateNetworkLayerFromInterfacePort::RemoveCustomNetworkType(const std::string& typeName)
{
    // Both registries are cleared together, so that no write function remains for a type that can
    // no longer be read.
    m_GetFileNameFromInterfacePortCallbacks.erase(typeName);
    m_SetFileNameInInterfacePortCallbacks.erase(typeName);
}

HxFileName HxCreateNetworkLayerFromInterfacePort::GetFileNameFromInterfacePort() const
{
    if (m_Port == nullptr)
        return HxFileName();
    // A parameter port holding a file name is handled directly and comes before the registered
    // types. It has a single value, so index and time are not used for it.
    if (auto* filePort = dynamic_cast<HxParamInterfacePort<HxFileName>*>(m_Port))
    {
        // The simulation refreshes the cached value on its own thread.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        // The returned copy is made before the lock is released, so the caller never holds a
        // reference to the cached value.
        return filePort->GetValue();
    }
    for (const auto& entry : m_GetFileNameFromInterfacePortCallbacks)
    {
        if (!entry.second)
            continue;
        // Called without the ports' mutex, so a callback can lock it itself to read a cached
        // value. The first one, in name order, to give a file decides.
        HxFileName file = entry.second(m_Port, m_Index, m_Time);
        if (!file.IsNoFile())
            return file;
    }
    return HxFileName();
}

bool HxCreateNetworkLayerFromInterfacePort::SetFileNameInInterfacePort(const HxFileName& name) const
{
    if (m_Port == nullptr)
        return false;
    if (auto* filePort = dynamic_cast<HxParamInterfacePort<HxFileName>*>(m_Port))
    {
        // The mutex must not be held here: the port's setter takes it itself, and locking it twice
        // on one thread would hang.
        filePort->SetValue(name);
        return true;
    }
    // Copies: a write function may change the registry through the port's signal.
    const auto writers = m_SetFileNameInInterfacePortCallbacks;
    // Writers are tried in name order until one answers true, whichever type supplied the file
    // name on reading. A writer therefore has to answer false for ports that are not its own.
    for (const auto& entry : writers)
        if (entry.second && entry.second(m_Port, m_Index, m_Time, name))
            return true;
    // SaveChanges then reports a failure, although the shape file has already been written by that
    // time.
    return false;
}

void HxCreateNetworkLayerFromInterfacePort::DestroyWindow()
{
    // Closes nothing itself: what happens to the window is up to the callback given to
    // CreateLayer.
    CallChanged(m_Changed, m_ChangedMutex);
}

void HxCreateNetworkLayerFromInterfacePort::OnInterfacePortChanged()
{
    // Also reached when SaveChanges stores the new name, because setting the port's value fires
    // its changed signal.
    DestroyWindow();
}

void HxCreateNetworkLayerFromInterfacePort::OnInterfacePortDestroyed(const HxInterfacePortBase&)
{
    DestroyWindow();
}

// ---------------------------------------------------------------------------------------------------

boost::intrusive_ptr<HxLayer> HxCreateNetworkLayerFromFile::CreateLayer(const std::function<void()>&)
{
    boost::intrusive_ptr<HxNetworkLayer> layer(new HxNetworkLayer(), false);
    // The reader works from the two paths and the factory keeps no network, so there is nothing to
    // compare or save later. The changed callback is ignored, as a file sends no signals.
    layer->SetDataReader(new HxDataReaderNetwork2FromShpPolyline(m_ShpFile.string(), m_DbfFile.string(), ""));
    layer->SetSetting("selectable", "false");
    layer->SetSetting("editable", "false");
    // Of the four master fields only the link colour is used here.
    layer->SetSetting("colormasterfield", m_MasterFields[0]);
    layer->SetSetting("shownodes", "false");
    layer->SetMapListItemDrawer(new HxMapListItemDrawerWithOnOffButton(layer.get()));
    return layer;
}

std::string HxCreatePointLayerFromFile::GetLayerTypeName() const
{
    // Points are shown as the nodes of a network layer, so this is the name of the class that
    // CreateLayer really makes.
    return "HxNetworkLayer";
}

boost::intrusive_ptr<HxLayer> HxCreatePointLayerFromFile::CreateLayer(const std::function<void()>&)
{
    boost::intrusive_ptr<HxNetworkLayer> layer(new HxNetworkLayer(), false);
    // The point reader takes the place of the polyline reader; otherwise this is the same kind of
    // layer as for lines, with a node drawer of its own.
    layer->SetDataReader(new HxDataReaderNetwork2FromShpPoints(m_ShpFile.string(), m_DbfFile.string()));
    layer->SetNodeDrawer(new HxNetworkDrawerNodesAttributes());
    layer->SetSetting("selectable", "false");
    layer->SetSetting("editable", "false");
    layer->SetSetting("shownodes", "false");
    layer->SetMapListItemDrawer(new HxMapListItemDrawerWithOnOffButton(layer.get()));
    return layer;
}

std::string HxCreatePolygonLayer::GetLayerTypeName() const
{
    return "HxPolygonLayer";
}

boost::intrusive_ptr<HxLayer> HxCreatePolygonLayerFromFile::CreateLayer(const std::function<void()>&)
{
    boost::intrusive_ptr<HxPolygonLayer> layer(new HxPolygonLayer(), false);
    // The unique_ptr hands the reader over to the layer, which owns it from here on.
    layer->SetDataReader(
        std::make_unique<HxDataReaderPolygonFromShape>(m_ShpFile.string(), m_DbfFile.string()));
    layer->SetSetting("mapname", m_Name);
    layer->SetSetting("selectable", "false");
    layer->SetSetting("editable", "false");
    layer->SetSetting("filllegendfilename", m_FillLegendFileName);
    // One field drives both the fill and the outline, so the two cannot be set apart through this
    // factory.
    layer->SetSetting("fillmasterfield", m_MasterField);
    layer->SetSetting("linemasterfield", m_MasterField);
    // A layer may start hidden; it is still created and returned, with the on/off button in its
    // list item.
    layer->SetSetting("visible", Bool(m_Visible));
    layer->SetSetting("showtooltiptext", Bool(m_ShowToolTipText));
    layer->SetMapListItemDrawer(new HxMapListItemDrawerWithOnOffButton(layer.get()));
    return layer;
}
