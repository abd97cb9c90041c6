#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveLib/HxLandweaveToolboxTask.h"
#include "LandweaveLib/HxNetwork2.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LandweaveLib::Toolbox
{

class HxNetworkChecker;

/// The zone map that the feeder check consults: a raster of zone numbers (1 and up) loaded from a file.
class HxZoneMap
{
public:
    virtual ~HxZoneMap();
    virtual std::unique_ptr<HxZoneMap> Clone() const = 0;
    /// Loads the map and computes its zone count; a map that cannot be loaded is left as it was.
    virtual void Load(const boost::filesystem::path& file) = 0;
    /// The highest zone number found by the last successful load; 0 before one.
    virtual int NRegions() const = 0;
    /// The value of the cell holding (x, y); 0 outside the map or without cells.
    virtual short GetRegionAt(double x, double y) const = 0;
};

/// The zone map of a region map (`HxRegionMap`) read from a raster file of 16-bit zone numbers: cells of
/// 0, below 0 or no-data belong to no zone.
std::unique_ptr<HxZoneMap> MakeRasterZoneMap();

/// The seven link attributes that a transport model needs, in the order in which they are checked.
struct HxLinkAttribute
{
    const char* name;
    double defaultValue;
};
extern const std::array<HxLinkAttribute, 7> g_NetworkLinkAttributes;

/// Makes sure every link carries the seven attributes with usable values. With fix a missing attribute
/// is added with its default on every link and a value with a problem becomes the default.
class HxCheckAttributes
{
public:
    bool operator()(bool fix, const HxNetworkChecker& task, std::shared_ptr<HxNetwork2> network);

private:
    std::array<int, 7> m_Fields{};
};

/// Makes sure every zone of the task's zone map holds a node reached by a feeder link ("AccType" -1).
/// With fix a missing feeder link is added from the zone's centroid, read from the task's centroids file.
class HxCheckFeederNodes
{
public:
    /// Uses the region map of `MakeRasterZoneMap`.
    HxCheckFeederNodes();
    explicit HxCheckFeederNodes(std::unique_ptr<HxZoneMap> zoneMap);
    HxCheckFeederNodes(const HxCheckFeederNodes& other);
    HxCheckFeederNodes& operator=(const HxCheckFeederNodes& other);
    HxCheckFeederNodes(HxCheckFeederNodes&&) = default;
    HxCheckFeederNodes& operator=(HxCheckFeederNodes&&) = default;
    ~HxCheckFeederNodes();

    /// A centroid record with fewer than three fields or with a field that is not a number throws
    /// `HxTextException`.
    bool operator()(bool fix, const HxNetworkChecker& task, std::shared_ptr<HxNetwork2> network);

    /// The centroids read so far, by zone; kept between runs, a later record of a zone replacing the
    /// earlier one.
    const std::map<short, HxWorldPoint>& GetCentroids() const { return m_Centroids; }

private:
    std::unique_ptr<HxZoneMap> m_ZoneMap;
    std::array<int, 7> m_Fields{};
    std::map<short, HxWorldPoint> m_Centroids;
};

/// The placeholder of the topology check: always true, changes nothing.
class HxDummy
{
public:
    bool operator()(bool fix, const HxNetworkChecker& task, std::shared_ptr<HxNetwork2> network);
};

/// Reads a road network from a shape file (its table the ".dbf" file of the same name), runs the enabled
/// checks on it and, with fix, writes the repaired links beside it as "<shape file>.fixed.shp" (with
/// ".shx" and ".dbf"). The result is false when the network cannot be read or a check fails.
class HxNetworkChecker : public HxLandweaveToolboxTask
{
public:
    struct HxCheck
    {
        std::string description;
        std::function<bool(bool, const HxNetworkChecker&, std::shared_ptr<HxNetwork2>)> function;
        bool enabled;
    };

    /// The attribute check, the feeder check and the topology placeholder, all enabled; empty paths;
    /// fix off.
    HxNetworkChecker();
    HxNetworkChecker(const HxNetworkChecker&) = default;
    HxNetworkChecker& operator=(const HxNetworkChecker&) = default;
    ~HxNetworkChecker() override;

    bool operator()() override;
    std::string GetDescription() const override;

    /// Runs the enabled checks in order on a network in memory, each announced at level 1 by its
    /// description and ":"; true when every check that ran returned true. A failing check does not
    /// stop the later ones.
    bool RunChecks(const std::shared_ptr<HxNetwork2>& network);

    boost::filesystem::path GetNetworkShapefile() const { return m_NetworkShapefile; }
    void SetNetworkShapefile(boost::filesystem::path path) { m_NetworkShapefile = std::move(path); }
    boost::filesystem::path GetZoneMap() const { return m_ZoneMap; }
    void SetZoneMap(boost::filesystem::path path) { m_ZoneMap = std::move(path); }
    boost::filesystem::path GetCentroidsFile() const { return m_CentroidsFile; }
    void SetCentroidsFile(boost::filesystem::path path) { m_CentroidsFile = std::move(path); }
    void SetFix(bool fix) { m_Fix = fix; }
    bool GetFix() const { return m_Fix; }

    const std::vector<HxCheck>& GetChecks() const { return m_Checks; }
    /// Positions beyond the list are ignored.
    void EnableCheck(unsigned position, bool enabled);

private:
    bool m_Fix = false;
    boost::filesystem::path m_NetworkShapefile;
    boost::filesystem::path m_ZoneMap;
    boost::filesystem::path m_CentroidsFile;
    std::vector<HxCheck> m_Checks;
};

} // namespace LandweaveLib::Toolbox
