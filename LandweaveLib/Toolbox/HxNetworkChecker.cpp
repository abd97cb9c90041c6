/*
 * Checks a network of nodes and links read from a shapefile and, in fix mode, repairs it and
 * writes the result to a new shapefile beside the input. The checker runs its enabled checks in
 * list order on one shared network, so each sees what the earlier ones changed. The attribute
 * check comes before the feeder check because it can add the AccType field that the latter
 * requires. Findings go out through the checker's m_MessageSignal, and one check returning false
 * does not stop the next.
 */
#include "LandweaveLib/HxNetworkChecker.h"

#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveLib/HxRegionMap.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace LandweaveLib::Toolbox
{

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

// The order must match the Attribute enumerators, which serve as indexes into this table. The
// numbers are what fix mode writes for a missing or unusable value, so each must itself pass
// HasProblem.
const std::array<HxLinkAttribute, 7> g_NetworkLinkAttributes{{
    {"Linkcapaci", 1000},
    {"Roadtype", 1},
    {"AccType", 0},
    {"Speedlimit", 100},
    {"LNK_Length", 1},
    {"PreIntens", 0},
    {"ExtraCost", 0},
}};

namespace
{

// The enumerators run from 0 to 6 and index both g_NetworkLinkAttributes and the field arrays made
// by LookUpFields.
enum Attribute
{
    Linkcapaci,
    Roadtype,
    AccType,
    Speedlimit,
    LNK_Length,
    PreIntens,
    ExtraCost
};

/// A number as a default C-locale stream prints a double: at most six significant digits.
std::string Number(double value)
{
    return HxProperty(value).GetStringValue();
}

void Send(const HxNetworkChecker& task, int level, const std::string& text)
{
    task.m_MessageSignal.emit(level, text);
}

// Entry i is the field index of attribute i in this network. Callers take a negative index to mean
// that the field is missing.
std::array<int, 7> LookUpFields(const HxNetwork2& network)
{
    std::array<int, 7> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = network.GetLinkPropertyFieldIndex(g_NetworkLinkAttributes[i].name);
    return fields;
}

/// Whether an existing value of the attribute cannot be used. A value that is not a number passes.
/// "AccType" takes whole numbers from -1 up (-1 marks a feeder link); the two costs take no negative
/// values; the other four must be positive.
bool HasProblem(std::size_t attribute, double x)
{
    switch (attribute)
    {
    case AccType:
        // A NaN differs from itself, so without the isfinite test it would be reported here. With
        // it, -1 and 2 pass, while -2 and 0.5 are problems.
        return x < -1.0 || (std::isfinite(x) && x != std::trunc(x));
    case PreIntens:
    case ExtraCost:
        return x < 0.0;
    default:
        return x <= 0.0;
    }
}

// The root is left out because the result is only compared with other squared distances.
double SquaredDistance(const Node* node, const HxWorldPoint& point)
{
    const double dx = node->GetX() - point.x;
    const double dy = node->GetY() - point.y;
    return dx * dx + dy * dy;
}

// Skips missing fields, since the feeder check can run while the attribute check is disabled and
// then finds only some of them.
void SetIfPresent(Link* link, int field, const HxProperty& value)
{
    if (field >= 0)
        link->SetProperty(static_cast<unsigned>(field), value);
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // A field of nothing but blanks has no first character to start from, so it becomes an empty
    // string.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole field must be one number in range. As a short, " 12 " gives 12, while "12a", "70000"
// and an empty field throw.
template <class Number> Number ParseField(const std::string& field, const std::string& path)
{
    const std::string text = Trimmed(field);
    Number value{};
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        throw HxTextException("The centroids file " + path + " holds a field that is not a number: '" +
                              field + "'.");
    return value;
}

/// A pending two-node feeder for a zone without nodes: the centroid, the nearest node and the values of
/// the model link.
struct PendingFeeder
{
    HxWorldPoint centroid;
    Node* node;
    std::array<HxProperty, 4> values; // AccType, Roadtype, Linkcapaci, Speedlimit
};

/// The zone map of the feeder check: a region map.
class RegionZoneMap : public HxZoneMap
{
public:
    // Copies the loaded regions too, so a clone can be used without another Load.
    std::unique_ptr<HxZoneMap> Clone() const override { return std::make_unique<RegionZoneMap>(*this); }
    void Load(const boost::filesystem::path& file) override { m_Map.Load(file); }
    int NRegions() const override { return m_Map.NRegions(); }
    short GetRegionAt(double x, double y) const override { return m_Map.GetRegionAt(x, y); }

private:
    HxRegionMap m_Map;
};

} // namespace

HxZoneMap::~HxZoneMap() = default;

std::unique_ptr<HxZoneMap> MakeRasterZoneMap()
{
    return std::make_unique<RegionZoneMap>();
}

// Goes through the table one attribute at a time. In fix mode it returns true, since each problem
// found is repaired on the spot; otherwise each one is reported and makes the result false.
bool HxCheckAttributes::operator()(bool fix, const HxNetworkChecker& task,
                                   std::shared_ptr<HxNetwork2> network)
{
    m_Fields = LookUpFields(*network);
    bool result = true;
    for (std::size_t attribute = 0; attribute < g_NetworkLinkAttributes.size(); ++attribute)
    {
        const std::string name = g_NetworkLinkAttributes[attribute].name;
        const double defaultValue = g_NetworkLinkAttributes[attribute].defaultValue;
        int field = m_Fields[attribute];
        if (field < 0)
        {
            if (!fix)
            {
                Send(task, 3, "No link attribute '" + name + "' found");
                result = false;
                continue;
            }
            // The new index is also kept in m_Fields, so that the array matches the network again.
            field = network->AddLinkProperty(name, true, HxPropertyInfo::ENumeric, 0, 0);
            m_Fields[attribute] = field;
            for (Link* link : network->links)
                link->SetProperty(static_cast<unsigned>(field), HxProperty(defaultValue));
            Send(task, 0, "Added link attribute '" + name + "'");
            // All links have just received the default, so there are no values left to check.
            continue;
        }
        for (Link* link : network->links)
        {
            const double x = link->GetProperty(static_cast<unsigned>(field)).GetDoubleValue();
            if (!HasProblem(attribute, x))
                continue;
            if (fix)
            {
                link->SetProperty(static_cast<unsigned>(field), HxProperty(defaultValue));
                Send(task, 1,
                     "Changed " + name + " of link " + std::to_string(link->GetIndex()) + " from " +
                         Number(x) + " to " + Number(defaultValue));
            }
            else
            {
                Send(task, 3, "Link found with " + name + " " + Number(x));
                result = false;
            }
        }
    }
    return result;
}

HxCheckFeederNodes::HxCheckFeederNodes() : HxCheckFeederNodes(MakeRasterZoneMap()) {}

// Takes ownership of the zone map, which must not be null when the check runs, because Load is
// called on it without a test.
HxCheckFeederNodes::HxCheckFeederNodes(std::unique_ptr<HxZoneMap> zoneMap) : m_ZoneMap(std::move(zoneMap)) {}

// The zone map is cloned, so two checks never share one. A null map, as left behind by a move,
// stays null.
HxCheckFeederNodes::HxCheckFeederNodes(const HxCheckFeederNodes& other)
    : m_ZoneMap(other.m_ZoneMap ? other.m_ZoneMap->Clone() : nullptr), m_Fields(other.m_Fields),
      m_Centroids(other.m_Centroids)
{
}

HxCheckFeederNodes& HxCheckFeederNodes::operator=(const HxCheckFeederNodes& other)
{
    if (this != &other)
    {
        // The copy is made first, so if cloning throws, this object is unchanged. The next line
        // needs the move assignment; if that were missing, it would call this operator again
        // without end.
        HxCheckFeederNodes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

HxCheckFeederNodes::~HxCheckFeederNodes() = default;

// A zone passes when one of its nodes has an incoming link with an AccType of -1. In fix mode a
// zone without one gets a feeder at its centroid, joined to the nearest node in the zone or, if
// the zone has no nodes, to the closest node of the network.
bool HxCheckFeederNodes::operator()(bool fix, const HxNetworkChecker& task,
                                    std::shared_ptr<HxNetwork2> network)
{
    if (task.GetZoneMap().empty())
    {
        Send(task, 4, "Can't check feeder nodes without a zone map.");
        return false;
    }
    m_ZoneMap->Load(task.GetZoneMap());
    m_Fields = LookUpFields(*network);
    const int accField = m_Fields[AccType];
    // Feeder links are recognised by this field alone, so nothing can be checked without it.
    if (accField < 0)
    {
        Send(task, 3, "Network doesn't have a property called 'AccType'.");
        return false;
    }
    const unsigned acc = static_cast<unsigned>(accField);

    const bool haveCentroidsFile = !task.GetCentroidsFile().empty();
    // The centroids are needed only to place new nodes, so the file is not read when the check
    // merely reports.
    if (fix && haveCentroidsFile)
    {
        const std::string path = task.GetCentroidsFile().string();
        IO::HxCsvFile centroids(true, ",");
        centroids.SetFileName(File::HxFileName(task.GetCentroidsFile()));
        if (!centroids.Load())
            return false;
        while (const IO::HxCsvFile::Record& record = centroids.ReadRecord())
        {
            // Zone number, x and y are read by position; further fields are ignored.
            if (record->size() < 3)
                throw HxTextException("The centroids file " + path +
                                      " holds a record with fewer than three fields.");
            const short zone = ParseField<short>((*record)[0], path);
            const double x = ParseField<double>((*record)[1], path);
            const double y = ParseField<double>((*record)[2], path);
            // If a zone occurs more than once, its last record counts.
            m_Centroids[zone] = HxWorldPoint(x, y);
        }
    }

    // The zone of every node, extended as nodes are added.
    std::vector<short> zoneOfNode;
    zoneOfNode.reserve(network->GetNodeCount());
    for (const Node* node : network->nodes)
        zoneOfNode.push_back(m_ZoneMap->GetRegionAt(node->GetX(), node->GetY()));
    // Entry n of zoneOfNode belongs to the node that GetNode(n) returns, so every new node must be
    // made through this helper. It relies on the Node constructor adding the node at the end of
    // the network.
    auto addNode = [&](double x, double y)
    {
        Node* node = new Node(x, y, *network);
        zoneOfNode.push_back(m_ZoneMap->GetRegionAt(x, y));
        return node;
    };
    auto setFeederValues = [&](Link* link, double capacity)
    {
        SetIfPresent(link, m_Fields[AccType], HxProperty(-1.0));
        SetIfPresent(link, m_Fields[Roadtype], HxProperty(0.0));
        SetIfPresent(link, m_Fields[Linkcapaci], HxProperty(capacity));
        SetIfPresent(link, m_Fields[Speedlimit], HxProperty(200.0));
    };

    bool result = true;
    std::vector<PendingFeeder> pending;
    const int zones = m_ZoneMap->NRegions();
    // Zones are numbered from 1 to NRegions, so nodes with any other region number are left out of
    // the check.
    for (int zone = 1; zone <= zones; ++zone)
    {
        bool hasFeeder = false;
        for (std::size_t n = 0; n < zoneOfNode.size() && !hasFeeder; ++n)
        {
            if (zoneOfNode[n] != zone)
                continue;
            // Only incoming links count, because a feeder link points from the feeder node into
            // the network.
            for (const Link* link : network->GetNode(static_cast<long>(n))->InLinks())
            {
                if (link->GetProperty(acc).GetDoubleValue() == -1.0)
                {
                    hasFeeder = true;
                    break;
                }
            }
        }
        if (hasFeeder)
            continue;

        const std::string number = std::to_string(zone);
        if (!fix)
        {
            Send(task, 3,
                 "No feeder links (links with property AccType value of -1) found in zone " + number);
            continue;
        }
        const auto centroid = m_Centroids.find(static_cast<short>(zone));
        // Without a known position no feeder can be placed, so the zone stays as it is and the
        // check fails, while the other zones are still handled.
        if (!haveCentroidsFile || centroid == m_Centroids.end())
        {
            Send(task, 4,
                 "Can't add feeder link for zone " + number +
                     " because either no centroids file was given, or no centroid data for this zone was "
                     "found.");
            result = false;
            continue;
        }
        const HxWorldPoint c = centroid->second;

        Node* nearest = nullptr;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t n = 0; n < zoneOfNode.size(); ++n)
        {
            if (zoneOfNode[n] != zone)
                continue;
            Node* node = network->GetNode(static_cast<long>(n));
            const double distance = SquaredDistance(node, c);
            // The first node of the zone is always taken, and on equal distances the earlier node
            // stays.
            if (nearest == nullptr || distance < best)
            {
                nearest = node;
                best = distance;
            }
        }
        if (nearest != nullptr)
        {
            // The link runs from the new centroid node to the nearest node, which thereby gains
            // the incoming AccType -1 link that the search above looks for.
            Node* feeder = addNode(c.x, c.y);
            setFeederValues(new Link(feeder, nearest, *network), 100000);
            Send(task, 0, "Added feeder link for zone " + number);
            continue;
        }

        // The zone has no nodes of its own, so the search covers the whole network.
        Node* closest = FindClosestNode(*network, c.x, c.y);
        const Link* model = nullptr;
        if (closest != nullptr)
        {
            for (const Link* link : closest->OutLinks())
            {
                // Picks the outgoing link with the highest AccType, so an ordinary link is
                // preferred to a feeder: among -1, 0 and 2 it takes the 2. On a tie the first one
                // stays.
                if (model == nullptr ||
                    link->GetProperty(acc).GetDoubleValue() > model->GetProperty(acc).GetDoubleValue())
                    model = link;
            }
        }
        if (model != nullptr)
        {
            PendingFeeder feeder{c, closest, {}};
            const int fields[4] = {m_Fields[AccType], m_Fields[Roadtype], m_Fields[Linkcapaci],
                                   m_Fields[Speedlimit]};
            // The order is that of PendingFeeder::values. A missing field leaves its value at the
            // default, which SetIfPresent later skips.
            for (std::size_t i = 0; i < 4; ++i)
            {
                if (fields[i] >= 0)
                    feeder.values[i] = model->GetProperty(static_cast<unsigned>(fields[i]));
            }
            pending.push_back(feeder);
        }
        Send(task, 0, "No nodes found in zone " + number + ", added link from nearest node to feeder node");
    }

    // Added only after all zones have been looked at, so that the nodes made for one empty zone
    // can't become the closest node of another or count as its feeder.
    for (const PendingFeeder& feeder : pending)
    {
        Node* centroidNode = addNode(feeder.centroid.x, feeder.centroid.y);
        // The second node lies 10 map units along x from the centroid. The chain runs from the
        // centroid node to this one by a feeder link, and from there to the network by a link with
        // the model's values.
        Node* k = addNode(feeder.centroid.x + 10, feeder.centroid.y);
        Link* toNetwork = new Link(k, feeder.node, *network);
        SetIfPresent(toNetwork, m_Fields[AccType], feeder.values[0]);
        SetIfPresent(toNetwork, m_Fields[Roadtype], feeder.values[1]);
        SetIfPresent(toNetwork, m_Fields[Linkcapaci], feeder.values[2]);
        SetIfPresent(toNetwork, m_Fields[Speedlimit], feeder.values[3]);
        setFeederValues(new Link(centroidNode, k, *network), 1000000);
    }
    return result;
}

bool HxDummy::operator()(bool, const HxNetworkChecker&, std::shared_ptr<HxNetwork2>)
{
    return true;
}

// A check's place in this list is the position that EnableCheck takes: 0 for the attributes, 1 for
// the feeders and 2 for the topology.
HxNetworkChecker::HxNetworkChecker()
    : m_Checks{
          {"Check that all attributes are present and have valid values", HxCheckAttributes(), true},
          {"Check if all zones have connected feeder nodes and links", HxCheckFeederNodes(), true},
          {"Check topology", HxDummy(), true},
      }
{
}

HxNetworkChecker::~HxNetworkChecker() = default;

bool HxNetworkChecker::operator()()
{
    auto network = std::make_shared<HxNetwork2>();
    const std::string shapes = m_NetworkShapefile.string();
    // replace_extension changes the path it is called on, so it works on a copy: roads.shp gives
    // roads.dbf.
    const std::string table = boost::filesystem::path(m_NetworkShapefile).replace_extension(".dbf").string();
    if (!ReadShapeFile(*network, shapes.c_str(), table.c_str(), false))
        return false;
    network->CalculateExtends();
    const bool result = RunChecks(network);
    // The network is written even when a check returned false. Whether the writing worked is only
    // reported and does not change the result, which comes from the checks alone.
    if (m_Fix)
    {
        // Written beside the input, so that the input stays as it was: roads.shp gives
        // roads.shp.fixed.shp, .shx, .dbf and .cpg.
        const std::string fixed = shapes + ".fixed.shp";
        if (WriteLinksShapeFile(*network, fixed.c_str()))
            Send(*this, 2, "Wrote fixed network to " + fixed);
        else
            Send(*this, 3, "Could not write fixed network to " + fixed);
    }
    return result;
}

std::string HxNetworkChecker::GetDescription() const
{
    return "Checking network";
}

// A position past the end of the list is ignored.
void HxNetworkChecker::EnableCheck(unsigned position, bool enabled)
{
    if (position < m_Checks.size())
        m_Checks[position].enabled = enabled;
}

bool HxNetworkChecker::RunChecks(const std::shared_ptr<HxNetwork2>& network)
{
    bool result = true;
    for (const HxCheck& check : m_Checks)
    {
        if (!check.enabled)
            continue;
        // Sent before the check runs, so that its description stands as a heading above its
        // findings.
        Send(*this, 1, check.description + ":");
        // A disabled check never gets this far, so it can't make the result false.
        if (!check.function(m_Fix, *this, network))
            result = false;
    }
    return result;
}

} // namespace LandweaveLib::Toolbox
