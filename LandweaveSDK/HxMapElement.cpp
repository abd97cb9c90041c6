/*
 * Describes maps for display and logging without holding the maps themselves. HxMapElement keeps
 * the identity and display properties; the raster and network classes add a pointer to the map and
 * its legends. Through Accept an element calls the Visit overload for its own type, so that a
 * visitor such as HxLogMapVisitor can treat the two kinds differently.
 */
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <tuple>

// The first day that boost's gregorian calendar can represent, so no valid time lies before it.
// Static objects in other source files may be built earlier than this one and must not read it
// while they are built.
const boost::posix_time::ptime HxMapElement::InitialValue(boost::gregorian::date(1400, 1, 1));

// An empty name, index -1 and, from ptime's default constructor, not-a-date-time.
HxMapElement::MapID::MapID() : index(-1) {}

HxMapElement::MapID::MapID(const std::string& name, int index, boost::posix_time::ptime time)
    : name(name), index(index), time(time)
{
}

bool HxMapElement::MapID::operator==(const MapID& other) const
{
    return name == other.name && index == other.index && time == other.time;
}

// ptime orders not-a-date-time after every real time and equal to itself, so the three fields give
// a strict weak order that sets can rely on.
bool HxMapElement::MapID::operator<(const MapID& other) const
{
    // The name decides first, then the index, then the time: ("a", 2) comes before ("b", 1).
    return std::tie(name, index, time) < std::tie(other.name, other.index, other.time);
}

HxMapElement::HxMapElement(const MapID& id, const std::string& displayName, bool calculated, bool editable,
                           const std::string& standardLayersGroup)
    : m_ModelBlock(nullptr),
      m_ID(id),
      m_DisplayName(displayName),
      m_Calculated(calculated),
      m_Editable(editable),
      m_StandardLayersGroup(standardLayersGroup)
{
}

// Copies are shallow: a copied element refers to the same model block, and in the derived classes
// to the same map.
HxMapElement::HxMapElement(const HxMapElement& other) = default;

HxMapElement& HxMapElement::operator=(const HxMapElement& other) = default;

HxMapElement::~HxMapElement() = default;

HxMapVisitor::~HxMapVisitor() = default;

// Only the address of the map is kept, so the map must outlive the element and its copies; a
// temporary would leave a dangling pointer.
HxRasterMapElement::HxRasterMapElement(const HxMap& map, const MapID& id, const std::string& displayName,
                                       const std::string& legendFile, bool calculated, bool editable,
                                       const std::string& standardLayersGroup)
    : HxMapElement(id, displayName, calculated, editable, standardLayersGroup), m_Map(&map), m_LegendFile(legendFile)
{
}

HxRasterMapElement::HxRasterMapElement(const HxRasterMapElement& other) = default;

HxRasterMapElement& HxRasterMapElement::operator=(const HxRasterMapElement& other) = default;

HxRasterMapElement::~HxRasterMapElement() = default;

// The type of *this picks the overload at compile time, which is why each derived class needs its
// own Accept although the bodies look alike.
void HxRasterMapElement::Accept(HxMapVisitor& visitor)
{
    visitor.Visit(*this);
}

// As with the raster element, the map is referred to and not copied.
HxNetworkMapElement::HxNetworkMapElement(const HxMap& map, const MapID& id, const std::string& displayName,
                                         const std::vector<std::string>& legendFiles,
                                         const std::vector<std::string>& masterFields, bool calculated,
                                         bool editable, bool showNodes, bool showLinks,
                                         const std::string& standardLayersGroup)
    : HxMapElement(id, displayName, calculated, editable, standardLayersGroup),
      m_Map(&map),
      m_LegendFiles(legendFiles),
      m_MasterFields(masterFields),
      m_ShowNodes(showNodes),
      m_ShowLinks(showLinks)
{
}

HxNetworkMapElement::HxNetworkMapElement(const HxNetworkMapElement& other) = default;

HxNetworkMapElement& HxNetworkMapElement::operator=(const HxNetworkMapElement& other) = default;

HxNetworkMapElement::~HxNetworkMapElement() = default;

void HxNetworkMapElement::Accept(HxMapVisitor& visitor)
{
    visitor.Visit(*this);
}
