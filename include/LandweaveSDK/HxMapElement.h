#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

class HxElementaryModelBlock;
class HxMap;
class HxMapVisitor;

/// A map that a block publishes for display, editing and logging: a descriptor that points to a map
/// owned elsewhere (normally by one of the block's variables) and carries what a viewer needs.
///
/// The block owns its elements and deletes them when it is destroyed or replaces them; an element
/// never owns its map, which must outlive it. Code that walks the maps of a model implements
/// `HxMapVisitor`; `Accept` calls the visitor's operation for the element's own kind.
class HxMapElement
{
public:
    /// The identity of a map within its block; compared by value, ordered by name (byte-wise), then
    /// index, then time (not-a-date-time after every real time).
    struct MapID
    {
        MapID();
        explicit MapID(const std::string& name, int index = -1,
                       boost::posix_time::ptime time = boost::posix_time::ptime());

        /// The name of the port (or variable) that gives the map.
        std::string name;
        /// -1 in every map that the system's own blocks publish; the position in a list otherwise.
        int index;
        /// Not-a-date-time in every map that the system's own blocks publish.
        boost::posix_time::ptime time;

        bool operator==(const MapID& other) const;
        bool operator!=(const MapID& other) const { return !(*this == other); }
        bool operator<(const MapID& other) const;
    };

    /// The smallest date-time value, 1 January 1400, 00:00:00.
    static const boost::posix_time::ptime InitialValue;

    /// The block starts null; the block that takes the element sets itself.
    HxMapElement(const MapID& id, const std::string& displayName, bool calculated, bool editable,
                 const std::string& standardLayersGroup);
    HxMapElement(const HxMapElement& other);
    HxMapElement& operator=(const HxMapElement& other);
    virtual ~HxMapElement();

    /// Calls the visitor's `Visit` for the element's own kind with the element.
    virtual void Accept(HxMapVisitor& visitor) = 0;
    virtual const HxMap& GetMap() const = 0;

    const MapID& GetID() const { return m_ID; }
    HxElementaryModelBlock* GetModelBlock() const { return m_ModelBlock; }
    void SetModelBlock(HxElementaryModelBlock* modelBlock) { m_ModelBlock = modelBlock; }
    /// The name shown to users; the map log derives file names from it.
    const std::string& GetDisplayName() const { return m_DisplayName; }
    /// Whether the block computes the map.
    bool IsCalculated() const { return m_Calculated; }
    /// Whether users may edit the map.
    bool IsEditable() const { return m_Editable; }
    /// The group of standard layers under which viewers file the map; may be empty.
    const std::string& GetStandardLayersGroup() const { return m_StandardLayersGroup; }

private:
    HxElementaryModelBlock* m_ModelBlock;
    MapID m_ID;
    std::string m_DisplayName;
    bool m_Calculated;
    bool m_Editable;
    std::string m_StandardLayersGroup;
};
