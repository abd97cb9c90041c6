/*
 * Keeps a list of standard layers: reads and writes their descriptions as XML, builds a layer from
 * each shape file and registers it with the layer-window factory under its groups. Add or OnRead
 * fills the entries, Init creates and registers the layers, and Cleanup unregisters them and
 * empties the list. SetExternalFileNames points entries to other files and, unless the names are
 * in place, first has the data written there. Whether an entry already holds a layer decides if
 * that data comes from memory or from a plain file copy. The factory's registry is static, so
 * managers share it.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveMFCUISDK/HxLandweaveUISDKException.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReaderNetwork2AttributesFromDBF.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveLib/HxXMLString.h"

#include <shapefil.h>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <system_error>

using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using LandweaveLib::XML::HxXMLString;
using xercesc::DOMElement;

namespace
{

/// Copies each file beside `from` named by its stem and one of `suffixes` that exists to the file
/// beside `to` with the same suffix. A failed copy raises what `HxCopyFile` raises.
void CopyExisting(const boost::filesystem::path& from, const boost::filesystem::path& to,
                  std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes)
    {
        // The stem drops the last extension: for "a/roads.shp" and the suffix "_styles.dbf" the
        // source is "a/roads_styles.dbf".
        const boost::filesystem::path source = from.parent_path() / (from.stem().string() + suffix);
        // With an error code the test does not throw, so a file that cannot be examined counts as
        // absent.
        boost::system::error_code error;
        if (boost::filesystem::is_regular_file(source, error))
            LandweaveLib::IO::HxCopyFile(source, to.parent_path() / (to.stem().string() + suffix));
    }
}

const char* TrueOrFalse(bool value)
{
    return value ? "true" : "false";
}

// A null element gives null, so lookups can be chained without a test between them, as OnRead does
// for "GroupNames" and "vector". Only direct children are compared.
const DOMElement* FirstChild(const DOMElement* element, const char* name)
{
    const HxXMLString tag(name);
    for (const DOMElement* child = element != nullptr ? element->getFirstElementChild() : nullptr;
         child != nullptr; child = child->getNextElementSibling())
        if (xercesc::XMLString::equals(child->getTagName(), tag.GetUnicodeForm()))
            return child;
    return nullptr;
}

// Unlike FirstChild this needs an element that is not null. The result keeps document order and is
// empty when no child has the name.
std::vector<const DOMElement*> Children(const DOMElement* element, const char* name)
{
    const HxXMLString tag(name);
    std::vector<const DOMElement*> found;
    for (const DOMElement* child = element->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling())
        if (xercesc::XMLString::equals(child->getTagName(), tag.GetUnicodeForm()))
            found.push_back(child);
    return found;
}

std::string Text(const DOMElement* element)
{
    return HxLocalString(element->getTextContent()).GetLocalFormAsStlString();
}

DOMElement* Append(DOMElement* parent, const char* name)
{
    const HxXMLString tag(name);
    DOMElement* child = parent->getOwnerDocument()->createElement(tag.GetUnicodeForm());
    parent->appendChild(child);
    return child;
}

// An empty text gives an element without text.
DOMElement* AppendText(DOMElement* parent, const char* name, const std::string& text)
{
    DOMElement* child = Append(parent, name);
    if (!text.empty())
    {
        const HxXMLString value(text);
        child->appendChild(parent->getOwnerDocument()->createTextNode(value.GetUnicodeForm()));
    }
    return child;
}

// Accepts just the texts "1" and "0", the ones OnWrite produces. A missing child or another text
// such as "true" returns false and leaves the flag as it was.
bool ReadFlag(const DOMElement* element, const char* name, bool& flag)
{
    const DOMElement* child = FirstChild(element, name);
    if (child == nullptr)
        return false;
    const std::string text = Text(child);
    if (text != "1" && text != "0")
        return false;
    flag = text == "1";
    return true;
}

bool ReadText(const DOMElement* element, const char* name, std::string& text)
{
    const DOMElement* child = FirstChild(element, name);
    if (child == nullptr)
        return false;
    text = Text(child);
    return true;
}

// The shape type in the file's header; -1 when the file cannot be opened.
int ShapeType(const std::string& path)
{
    // The -1 for a file that cannot be opened is no shape type, so CreateLayer handles it in its
    // default case.
    SHPHandle handle = SHPOpen(path.c_str(), "rb");
    if (handle == nullptr)
        return -1;
    int count = 0;
    int type = -1;
    SHPGetInfo(handle, &count, &type, nullptr, nullptr);
    SHPClose(handle);
    return type;
}

// The index of `layer` in `group` of the layer-window factory, -1 when it is not there.
int IndexIn(const std::string& group, const HxLayer* layer)
{
    const auto found = HxCreateLayerWindow::m_sStandardLayers.find(group);
    if (found == HxCreateLayerWindow::m_sStandardLayers.end())
        return -1;
    const auto& layers = found->second;
    const auto at =
        std::find_if(layers.begin(), layers.end(),
                     [layer](const boost::intrusive_ptr<HxLayer>& held) { return held.get() == layer; });
    return at == layers.end() ? -1 : static_cast<int>(at - layers.begin());
}

} // namespace

HxStandardLayer::HxStandardLayer() = default;

// Reads the elements that OnWrite produces and stops at the first one that is missing or
// malformed. What was read before that point stays, so a false result can leave the layer partly
// filled.
bool HxStandardLayer::OnRead(const DOMElement* element)
{
    if (element == nullptr)
        return false;
    const DOMElement* groups = FirstChild(element, "GroupNames");
    const DOMElement* vector = FirstChild(groups, "vector");
    if (vector == nullptr)
        return false;
    // The old names go only after the new list has been found, so a missing list leaves them
    // untouched.
    m_GroupNames.clear();
    for (const DOMElement* name : Children(vector, "elem"))
        m_GroupNames.push_back(Text(name));
    if (!ReadText(element, "Name", m_Name))
        return false;
    const DOMElement* file = FirstChild(element, "File");
    if (file == nullptr)
        return false;
    m_File.OnRead(file);
    return ReadText(element, "Legend", m_Legend) && ReadText(element, "Field", m_Field) &&
           ReadFlag(element, "FillPolygons", m_FillPolygons) &&
           ReadFlag(element, "InitiallyVisible", m_InitiallyVisible) &&
           ReadFlag(element, "IncludeInToolTip", m_IncludeInToolTip);
}

bool HxStandardLayer::OnWrite(DOMElement* element) const
{
    if (element == nullptr)
        return false;
    DOMElement* vector = Append(Append(element, "GroupNames"), "vector");
    for (const std::string& group : m_GroupNames)
        AppendText(vector, "elem", group);
    AppendText(element, "Name", m_Name);
    // The result is kept until the end so that the remaining elements are written even when the
    // file name fails.
    const bool file = m_File.OnWrite(Append(element, "File"));
    AppendText(element, "Legend", m_Legend);
    AppendText(element, "Field", m_Field);
    AppendText(element, "FillPolygons", m_FillPolygons ? "1" : "0");
    AppendText(element, "InitiallyVisible", m_InitiallyVisible ? "1" : "0");
    AppendText(element, "IncludeInToolTip", m_IncludeInToolTip ? "1" : "0");
    return file;
}

HxStandardLayerManager::HxStandardLayerManager() = default;
HxStandardLayerManager::HxStandardLayerManager(const HxStandardLayerManager&) = default;
HxStandardLayerManager& HxStandardLayerManager::operator=(const HxStandardLayerManager&) = default;
HxStandardLayerManager::~HxStandardLayerManager() = default;

void HxStandardLayerManager::Add(const HxStandardLayer& layer)
{
    // The entry starts without a layer and with position -1; Init supplies both.
    m_Entries.push_back(Entry{layer, nullptr, -1});
}

bool HxStandardLayerManager::OnRead(const DOMElement* element)
{
    // FirstChild accepts null, so a null element reads like one without the list: nothing is added
    // and the call succeeds.
    const DOMElement* list = FirstChild(element, "StandardLayers");
    if (list == nullptr)
        return true;
    // New entries go behind those already held, so reading the same element twice lists its layers
    // twice.
    for (const DOMElement* elem : Children(list, "elem"))
    {
        Entry entry;
        entry.layer.OnRead(elem);
        m_Entries.push_back(std::move(entry));
    }
    return true;
}

bool HxStandardLayerManager::OnWrite(DOMElement* element) const
{
    if (element == nullptr)
        return false;
    DOMElement* list = Append(element, "StandardLayers");
    bool written = true;
    // OnWrite stands left of the && so that later entries are still written after one has failed.
    for (const Entry& entry : m_Entries)
        written = entry.layer.OnWrite(Append(list, "elem")) && written;
    return written;
}

HxFileNameCollection HxStandardLayerManager::GetExternalFileNames() const
{
    HxFileNameCollection names;
    // The layer name is the key under which SetExternalFileNames looks the file up again.
    for (const Entry& entry : m_Entries)
        names.AddItem(entry.layer.m_Name, entry.layer.m_File);
    return names;
}

void HxStandardLayerManager::SetExternalFileNames(const HxFileNameCollection& names)
{
    for (Entry& entry : m_Entries)
    {
        const HxFileName& file = names.GetFileName(entry.layer.m_Name);
        if (file.IsNoFile() || file == entry.layer.m_File)
            continue;
        // Writing comes before the change of name because WriteLayerFiles copies from the old
        // path. If it throws, this entry keeps its old file while the entries before it already
        // have their new ones.
        if (!names.IsInPlace())
            WriteLayerFiles(entry, file);
        entry.layer.m_File = file;
    }
}

// Chooses between three sources: the network of a network layer, the polygons of a polygon layer,
// or the files on disk for an entry without a layer. A network or polygon set that is missing or
// cannot be written raises an exception, with code 1000 or 1001.
void HxStandardLayerManager::WriteLayerFiles(const Entry& entry, const HxFileName& file)
{
    const boost::filesystem::path& from = entry.layer.m_File.GetPath();
    const boost::filesystem::path& to = file.GetPath();
    const std::string path = to.string();
    const std::string type = entry.created ? entry.created->GetTypeName() : std::string();
    if (type == "HxNetworkLayer")
    {
        // The cast is unchecked and rests on the type name compared just above.
        const HxNetwork2* network = static_cast<HxNetworkLayer*>(entry.created.get())->GetNetwork();
        bool written = false;
        bool points = false;
        if (network != nullptr)
        {
            // One lock spans the link count and the writing, so the choice between points and
            // lines fits the network that is written.
            const HxNetwork2::Lock lock(network);
            // A network without links is written as points from its nodes, otherwise as lines from
            // its links.
            points = network->GetLinkCount() == 0;
            written = points ? WriteNodesShapeFile(*network, path.c_str())
                             : WriteLinksShapeFile(*network, path.c_str());
        }
        if (!written)
            throw HxLandweaveUISDKException(
                "StandardLayer", __LINE__, 1000,
                "Cannot write network for standard layer '" +
                    LandweaveLib::EscapeControlCharacters(entry.layer.m_Name) + "' to file '" +
                    LandweaveLib::EscapeControlCharacters(file.GetDisplayName()) + "'.");
        // The labels of a point layer come from its style table, which the network does not hold.
        if (points && !entry.layer.m_File.IsNoFile())
            CopyExisting(from, to, {"_styles.dbf", "_styles.cpg"});
    }
    else if (type == "HxPolygonLayer")
    {
        const std::shared_ptr<const HxPolygonData> data =
            static_cast<HxPolygonLayer*>(entry.created.get())->GetData();
        if (data == nullptr || !WritePolygonShapeFile(*data, path))
            throw HxLandweaveUISDKException(
                "StandardLayer", __LINE__, 1001,
                "Cannot write polygons for standard layer '" +
                    LandweaveLib::EscapeControlCharacters(entry.layer.m_Name) + "' to file '" +
                    LandweaveLib::EscapeControlCharacters(file.GetDisplayName()) + "'.");
    }
    else if (!entry.created && !entry.layer.m_File.IsNoFile())
    {
        // Without a layer nothing was read into memory: the files go as they are, so that the
        // project that takes the new name finds what this one would have read.
        boost::system::error_code error;
        if (boost::filesystem::is_regular_file(from, error))
            LandweaveLib::IO::HxCopyFile(from, to);
        // A shape file is a family of files with one stem: roads.shp needs roads.shx and roads.dbf
        // beside it. The main file was copied above, so only its companions are listed.
        if (from.extension() == ".shp")
            CopyExisting(from, to, {".shx", ".dbf", ".cpg", "_styles.dbf", "_styles.cpg"});
    }
}

// Goes through the whole list even after a failure; false means that at least one entry has no
// layer. Such an entry is tried again by the next call, since only entries with a layer are
// skipped.
bool HxStandardLayerManager::Init()
{
    bool result = true;
    for (Entry& entry : m_Entries)
    {
        // Made once: a second call while the layers are registered would show them twice.
        if (entry.created)
            continue;
        entry.created = CreateLayer(entry.layer);
        if (!entry.created)
        {
            result = false;
            continue;
        }
        for (const std::string& group : entry.layer.m_GroupNames)
        {
            // The count is taken before the layer is added. With several groups the entry keeps
            // the value of the last one, and Cleanup does not rely on it.
            entry.position = HxCreateLayerWindow::GetStandardLayerCount(group);
            HxCreateLayerWindow::AddStandardLayer(entry.created, group);
        }
    }
    return result;
}

// With `all` set, each group of the factory is emptied, including layers that others registered.
// Otherwise only the layers of this manager leave, in reverse order of their entries. In both
// cases the descriptions are dropped too, so Add or OnRead must come before the next useful Init.
void HxStandardLayerManager::Cleanup(bool all)
{
    if (all)
    {
        for (const std::string& group : HxCreateLayerWindow::GetStandardLayerGroupNames())
            while (HxCreateLayerWindow::GetStandardLayerCount(group) > 0)
                HxCreateLayerWindow::RemoveStandardLayer(0, group);
    }
    else
    {
        // By identity: the recorded positions move once other layers of a group have gone.
        for (auto entry = m_Entries.rbegin(); entry != m_Entries.rend(); ++entry)
        {
            if (!entry->created)
                continue;
            for (const std::string& group : entry->layer.m_GroupNames)
            {
                // An index of -1 means that the layer is no longer in the group, for instance
                // because another manager has emptied it.
                const int index = IndexIn(group, entry->created.get());
                if (index >= 0)
                    HxCreateLayerWindow::RemoveStandardLayer(index, group);
            }
        }
    }
    m_Entries.clear();
}

// Picks the layer class by the shape type in the file, applies the settings of the description and
// returns the layer unregistered. Null is returned for no file, an extension other than exactly
// ".shp", an unsupported shape type, or settings that cannot be applied.
boost::intrusive_ptr<HxLayer> HxStandardLayerManager::CreateLayer(const HxStandardLayer& standard)
{
    const boost::filesystem::path& shapeFile = standard.m_File.GetPath();
    if (standard.m_File.IsNoFile() || shapeFile.extension().string() != ".shp")
        return nullptr;
    const std::string shp = shapeFile.string();
    const std::string dbf = boost::filesystem::path(shapeFile).replace_extension(".dbf").string();

    boost::intrusive_ptr<HxLayer> layer;
    HxNetworkLayer* pointLayer = nullptr;
    // Types with Z or M values, such as SHPT_POLYGONZ, are separate numbers and end in the default
    // case.
    switch (ShapeType(shp))
    {
    case SHPT_POINT:
    {
        // The false keeps the intrusive pointer from adding a reference, so it takes over the
        // count that the object has from its construction.
        boost::intrusive_ptr<HxNetworkLayer> points(new HxNetworkLayer(), false);
        points->SetDataReader(new HxDataReaderNetwork2FromShpPoints(shp, dbf));
        points->SetNodeDrawer(new HxNetworkDrawerNodesAttributes());
        points->SetSetting("shownodes", "true");
        points->SetSetting("showlinks", "false");
        // A plain pointer for the label styles below; `layer` keeps the object alive.
        pointLayer = points.get();
        layer = points;
        break;
    }
    case SHPT_ARC:
    {
        boost::intrusive_ptr<HxNetworkLayer> network(new HxNetworkLayer(), false);
        network->SetDataReader(new HxDataReaderNetwork2FromShpPolyline(shp, dbf));
        network->SetSetting("shownodes", "false");
        layer = network;
        break;
    }
    case SHPT_POLYGON:
    {
        boost::intrusive_ptr<HxPolygonLayer> polygons(new HxPolygonLayer(), false);
        polygons->SetDataReader(std::make_unique<HxDataReaderPolygonFromShape>(shp, dbf));
        // Legend, field, fill and tool tip of the description are used by polygon layers alone.
        polygons->SetSetting("filllegendfilename", standard.m_Legend);
        polygons->SetSetting("fillmasterfield", standard.m_Field);
        polygons->SetSetting("linemasterfield", standard.m_Field);
        polygons->SetSetting("showtooltiptext", TrueOrFalse(standard.m_IncludeInToolTip));
        polygons->SetSetting("fillpolygons", TrueOrFalse(standard.m_FillPolygons));
        layer = polygons;
        break;
    }
    default:
        return nullptr;
    }

    // The settings common to the three kinds must be in place before ApplySettings, whose failure
    // discards the layer.
    layer->SetSetting("mapname", standard.m_Name);
    layer->SetSetting("selectable", "false");
    layer->SetSetting("editable", "false");
    layer->SetSetting("visible", TrueOrFalse(standard.m_InitiallyVisible));
    layer->SetMapListItemDrawer(new HxMapListItemDrawerWithOnOffButton(layer.get()));
    if (!layer->ApplySettings())
        return nullptr;

    if (pointLayer != nullptr && pointLayer->GetNetwork() != nullptr)
    {
        const std::string styles =
            (shapeFile.parent_path() / (shapeFile.stem().string() + "_styles.dbf")).string();
        // The label styles are optional: only a table that is there and cannot be read is told.
        boost::system::error_code missing;
        if (boost::filesystem::exists(styles, missing))
        {
            // The lock is held while the reader fills the network's attributes.
            const HxNetwork2::Lock lock(pointLayer->GetNetwork());
            // Cleared first, so that a value left by an earlier call is not reported as the
            // reason. If it is still zero after the failure, the message blames the table format
            // instead.
            errno = 0;
            if (!HxDataReaderNetwork2AttributesFromDBF(styles).ReadInto(pointLayer->GetNetwork(), 0))
            {
                const std::string reason =
                    errno != 0 ? std::generic_category().message(errno) : "it is no dBASE table";
                LandweaveLib::UI::ShowMessageBox(
                    "Cannot read label styles file '" + LandweaveLib::EscapeControlCharacters(styles) +
                        "': " + reason + ".\nThe points are shown without labels.",
                    std::string(), LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
            }
        }
    }

    const std::vector<HxMapLegend*> legends = layer->GetLegends();
    if (!legends.empty() && legends.front() != nullptr)
    {
        HxMapLegend& legend = *legends.front();
        // The first legend is emptied and reduced to a single categoric item without text,
        // whatever ApplySettings put there.
        legend.ClearLegend();
        legend.SetLegendType(HxMapLegend::ECategoric);
        legend.AddLegendItem("", 0);
    }
    return layer;
}
