#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveLib/HxIndexedMinHeap.h"
#include "LandweaveLib/HxProperty.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// One field of a network's property schema, as a column of the element table written to DBF files.
struct HxPropertyInfo
{
    enum PropType : int32_t
    {
        EString = 0,  ///< text
        ENumeric = 1, ///< number
        EAuto = 2     ///< text or number, decided by the values when the field is written
    };

    /// A width of 0 or less becomes 32 for `EString` and 6 for the other types; decimals below 0
    /// become 0 for `EString` and 2 for the other types.
    HxPropertyInfo(const std::string& name, PropType type, bool stored, int width, int decimals);

    std::string name;
    PropType type;
    bool stored; ///< whether the field is written to DBF files
    int width;
    int decimals;
};

/// A transport network: nodes with coordinates, directed links from a first to a second node with way
/// points between them, and groups of elements. Every element carries property values laid out by a
/// per-kind schema (nodes and links: `HxPropertyInfo` fields; groups: names only).
///
/// The network owns its elements; an element is in at most one network and its index is its position
/// in the network's list. The extent covers every node and way point and is kept as elements are
/// added, moved and removed. Every change increments the modification counter, by which callers tell
/// whether the network was changed since they last looked.
///
/// No operation takes the network's lock: code that shares a network between threads holds `Lock`
/// (a recursive mutex, so holders may lock again) around each access, and reads the counter under it.
class HxNetwork2
{
public:
    class HxNetworkElement;
    class HxNetworkNode;
    class HxNetworkLink;
    class HxNetworkGroup;

    /// The node list as a range: position = index.
    class Nodes
    {
    public:
        using const_iterator = std::vector<HxNetworkNode*>::const_iterator;
        const_iterator begin() const;
        const_iterator end() const;
        std::size_t size() const;
        HxNetworkNode* operator[](std::size_t position) const;

        Nodes(const Nodes&) = delete;
        Nodes& operator=(const Nodes&) = delete;

    private:
        friend class HxNetwork2;
        explicit Nodes(const HxNetwork2& network) : outer(&network) {}
        const HxNetwork2* outer;
    };

    /// The link list as a range: position = index.
    class Links
    {
    public:
        using const_iterator = std::vector<HxNetworkLink*>::const_iterator;
        const_iterator begin() const;
        const_iterator end() const;

        Links(const Links&) = delete;
        Links& operator=(const Links&) = delete;

    private:
        friend class HxNetwork2;
        explicit Links(const HxNetwork2& network) : outer(&network) {}
        const HxNetwork2* outer;
    };

    /// The group list as a range: position = index.
    class Groups
    {
    public:
        using const_iterator = std::vector<HxNetworkGroup*>::const_iterator;
        const_iterator begin() const;
        const_iterator end() const;
        std::size_t size() const;
        HxNetworkGroup* operator[](std::size_t position) const;

        Groups(const Groups&) = delete;
        Groups& operator=(const Groups&) = delete;

    private:
        friend class HxNetwork2;
        explicit Groups(const HxNetwork2& network) : outer(&network) {}
        const HxNetwork2* outer;
    };

    /// Holds the network's lock from construction to destruction.
    class Lock
    {
    public:
        explicit Lock(const HxNetwork2& network);
        explicit Lock(const HxNetwork2* network);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::recursive_mutex& m_Mutex;
    };

    /// Base of nodes, links and groups: the owning network (null while detached), the index (-1 while
    /// detached) and the property values, value i belonging to schema field i.
    ///
    /// Elements are created with `new`; a detached one is freed with `DeleteUncontainedNode`,
    /// `DeleteUncontainedLink` or `DeleteUncontainedGroup`, a contained one only by its network.
    /// Changing a contained element counts as a change of its network.
    class HxNetworkElement
    {
    public:
        const std::vector<HxProperty>& GetProperties() const { return m_Properties; }
        /// The index must be below the number of values.
        const HxProperty& GetProperty(unsigned field) const { return m_Properties[field]; }
        long GetIndex() const { return m_Index; }
        HxNetwork2* GetNetwork() const { return m_Network; }

        /// Replaces the whole value list; it is not fitted to the schema.
        void SetProperties(const std::vector<HxProperty>& values);
        /// Copies number, text and numeric flag into value `field`.
        void SetProperty(unsigned field, const HxProperty& value);
        /// As `HxProperty::SetValue` with a text: a number only while parse-text-as-number is on.
        void SetPropertyValue(unsigned field, const std::string& text);
        /// Sets the number and the numeric flag; the value's text is left as it was.
        void SetPropertyValue(unsigned field, double number);

    protected:
        HxNetworkElement() = default;
        explicit HxNetworkElement(const std::vector<HxProperty>& values) : m_Properties(values) {}
        /// A copy is detached: it takes the values, not the network or the index.
        HxNetworkElement(const HxNetworkElement& other) : m_Properties(other.m_Properties) {}
        HxNetworkElement& operator=(const HxNetworkElement&) = delete;
        virtual ~HxNetworkElement();

        /// Counts a change of the owning network, when there is one.
        void CountChange();

    private:
        friend class HxNetwork2;
        friend class HxNetworkNode;
        friend class HxNetworkLink;
        friend class HxNetworkGroup;

        HxNetwork2* m_Network = nullptr;
        long m_Index = -1;
        std::vector<HxProperty> m_Properties;
    };

    /// A node: coordinates, the links that start here (out-links) and the links that end here
    /// (in-links).
    class HxNetworkNode : public HxNetworkElement
    {
    public:
        /// A detached node at 0, 0.
        HxNetworkNode();
        /// A detached node.
        HxNetworkNode(double x, double y);
        /// A node entered into `network` (`AddNode`).
        HxNetworkNode(double x, double y, HxNetwork2& network);
        /// A node with `values` entered into `network` (`AddNode` fits them to the schema).
        HxNetworkNode(double x, double y, HxNetwork2& network, const std::vector<HxProperty>& values);
        /// A detached node with the other's coordinates and values and no links.
        HxNetworkNode(const HxNetworkNode& other);
        /// Takes the other's coordinates and values; network, index and links stay. In a network the
        /// extent follows the move, and the assignment counts as one change.
        HxNetworkNode& operator=(const HxNetworkNode& other);

        double GetX() const { return m_X; }
        double GetY() const { return m_Y; }
        /// Moves the node without touching the network's extent (`HxNetwork2::SetCoords` keeps it).
        void SetCoords(double x, double y);

        /// Makes this node the link's first node, taking the link from its old first node.
        void AddOutLink(HxNetworkLink* link);
        /// Makes this node the link's second node, taking the link from its old second node.
        void AddInLink(HxNetworkLink* link);
        /// Removes the link from the out-links and unsets its first node.
        void RemoveOutLink(HxNetworkLink* link);
        /// Removes the link from the in-links and unsets its second node.
        void RemoveInLink(HxNetworkLink* link);
        const std::vector<HxNetworkLink*>& OutLinks() const { return m_OutLinks; }
        const std::vector<HxNetworkLink*>& InLinks() const { return m_InLinks; }

        /// "[x,y]", each number as a default stream writes a double in the C locale: [1.5,2].
        std::string string() const;

    private:
        friend class HxNetwork2;
        friend class HxNetworkLink;
        /// Unsets the end of every link that still names this node.
        ~HxNetworkNode() override;

        std::vector<HxNetworkLink*> m_InLinks;
        std::vector<HxNetworkLink*> m_OutLinks;
        double m_X = 0.0;
        double m_Y = 0.0;
    };

    /// A directed link from node 1 to node 2, with the interior vertices between them as way points.
    /// An end may be unset (after its node was deleted).
    class HxNetworkLink : public HxNetworkElement
    {
    public:
        /// A detached, unconnected link.
        HxNetworkLink();
        /// A detached link connected to the two nodes (either may be null).
        HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2);
        /// A link entered into `network` (`AddLink`), then connected.
        HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2, HxNetwork2& network);
        /// A link with `values` entered into `network` (`AddLink` fits them), then connected.
        HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2, HxNetwork2& network,
                      const std::vector<HxProperty>& values);
        /// A detached, unconnected link with the other's values and way points.
        HxNetworkLink(const HxNetworkLink& other);
        /// Takes the other's values and way points; network, index and ends stay. In a network the
        /// extent follows, and the assignment counts as one change.
        HxNetworkLink& operator=(const HxNetworkLink& other);

        HxNetworkNode* GetNode1() const { return m_Node1; }
        HxNetworkNode* GetNode2() const { return m_Node2; }
        /// Connects the first end to `node`, or unsets it for null.
        void ConnectNode1(HxNetworkNode* node);
        /// Connects the second end to `node`, or unsets it for null.
        void ConnectNode2(HxNetworkNode* node);

        const std::vector<HxWorldPoint>& GetWayPoints() const { return m_WayPoints; }
        /// Replaces the way points; in a network the extent follows.
        void SetWayPoints(const std::vector<HxWorldPoint>& wayPoints);
        void SetWayPoints(std::vector<HxWorldPoint>&& wayPoints);
        /// Removes the way points; in a network the extent follows.
        void ClearWayPoints();

        /// Links are made in blocks of many, so that links made one after another lie side by side:
        /// a search that asks a cost function about every link then reads them as one stream. Safe
        /// for several threads at once; a block is given back when its last link is deleted.
        static void* operator new(std::size_t size);
        static void operator delete(void* link, std::size_t size);

    private:
        friend class HxNetwork2;
        friend class HxNetworkNode;
        /// Leaves the out- and in-links of its ends.
        ~HxNetworkLink() override;

        HxNetworkNode* m_Node1 = nullptr;
        HxNetworkNode* m_Node2 = nullptr;
        std::vector<HxWorldPoint> m_WayPoints;
    };

    /// A group of elements of any kind. It does not own its members; a member deleted by the group's
    /// network leaves the group.
    class HxNetworkGroup : public HxNetworkElement
    {
    public:
        /// A detached, empty group.
        HxNetworkGroup();
        /// An empty group entered into `network` (`AddGroup`).
        explicit HxNetworkGroup(HxNetwork2& network);
        /// An empty group with `values` entered into `network`.
        HxNetworkGroup(HxNetwork2& network, const std::vector<HxProperty>& values);
        /// A detached group with the other's values and members.
        HxNetworkGroup(const HxNetworkGroup& other);
        /// Takes the other's values and members; network and index stay.
        HxNetworkGroup& operator=(const HxNetworkGroup& other);

        /// Appends a member and returns its position; membership is not a change of the network.
        int AddElement(HxNetworkElement* element);
        const std::vector<HxNetworkElement*>& GetElements() const { return m_Members; }

    private:
        friend class HxNetwork2;
        ~HxNetworkGroup() override;

        std::vector<HxNetworkElement*> m_Members;
    };

    /// Answers whether a node lies exactly at the given position.
    class HxNodeHasCoordinates
    {
    public:
        HxNodeHasCoordinates(double x, double y) : m_X(x), m_Y(y) {}
        bool operator()(const HxNetworkNode* node) const;

    private:
        double m_X;
        double m_Y;
    };

    /// Answers whether a link's node 1 lies exactly at (x1, y1) and its node 2 exactly at (x2, y2).
    class HxLinkHasCoordinates
    {
    public:
        HxLinkHasCoordinates(double x1, double y1, double x2, double y2)
            : m_X1(x1), m_Y1(y1), m_X2(x2), m_Y2(y2)
        {
        }
        bool operator()(const HxNetworkLink* link) const;

    private:
        double m_X1;
        double m_Y1;
        double m_X2;
        double m_Y2;
    };

    /// An empty network: invalid extent, counter 0.
    HxNetwork2();
    /// Takes the other's elements, schemas, extent and counter; the elements name this network
    /// afterwards. The other is left empty, as after `Clear`. The lock is this network's own.
    HxNetwork2(HxNetwork2&& other);
    /// Deletes this network's elements, then takes the other's as the move constructor does.
    HxNetwork2& operator=(HxNetwork2&& other);
    HxNetwork2(const HxNetwork2&) = delete;
    HxNetwork2& operator=(const HxNetwork2&) = delete;
    virtual ~HxNetwork2();

    std::recursive_mutex& GetMutex() const { return m_Mutex; }

    // Membership. The Add operations take a detached element (std::logic_error otherwise), enter it
    // with the next index and return that index; the Delete operations take an element of this
    // network (std::logic_error otherwise) or null, which does nothing.

    /// Fits the node's values to the node schema and adds its coordinates to the extent.
    long AddNode(HxNetworkNode* node);
    /// Fits the link's values to the link schema and adds its way points (not its ends) to the extent.
    long AddLink(HxNetworkLink* link);
    /// Lengthens the group's values to the group property names.
    long AddGroup(HxNetworkGroup* group);
    /// Enters the node and every detached link and node reachable from it; values are lengthened to
    /// the schema but not converted. Links with an unset end are entered; their missing node is not.
    void AddNodeRecursive(HxNetworkNode* node);
    void AddLinkRecursive(HxNetworkLink* link);
    /// Takes the node out of the network without deleting it, renumbering the nodes behind it; its
    /// links stay in the network with that end unset, and the node is detached (no links, no
    /// groups), to be entered again with `AddNode` (under the next index) or freed with
    /// `DeleteUncontainedNode`.
    void DetachNode(HxNetworkNode* node);
    /// Takes the link out of the network without deleting it, renumbering the links behind it; the
    /// link leaves its ends and its groups and comes back unconnected.
    void DetachLink(HxNetworkLink* link);
    /// The node's links stay in the network with that end unset.
    void DeleteNode(HxNetworkNode* node);
    void DeleteLink(HxNetworkLink* link);
    void DeleteGroup(HxNetworkGroup* group);
    /// Delete a detached element; a contained one is refused with `HxTextException` and stays.
    static void DeleteUncontainedNode(HxNetworkNode* node);
    static void DeleteUncontainedLink(HxNetworkLink* link);
    static void DeleteUncontainedGroup(HxNetworkGroup* group);
    /// Deletes every element and empties both schemas and the group property names.
    void Clear();

    unsigned GetNodeCount() const { return static_cast<unsigned>(m_Nodes.size()); }
    unsigned GetLinkCount() const { return static_cast<unsigned>(m_Links.size()); }
    unsigned GetGroupCount() const { return static_cast<unsigned>(m_Groups.size()); }
    HxNetworkNode* GetNode(long index) const { return m_Nodes[static_cast<std::size_t>(index)]; }
    HxNetworkLink* GetLink(long index) const { return m_Links[static_cast<std::size_t>(index)]; }
    HxNetworkGroup* GetGroup(long index) const { return m_Groups[static_cast<std::size_t>(index)]; }

    /// Moves a node of this network and keeps the extent.
    void SetCoords(HxNetworkNode* node, double x, double y);
    /// Copies the extent; answers whether it is valid (false while the network holds no point, the
    /// rectangle being all zeros then).
    bool GetExtends(HxWorldRect& extent) const;
    /// Nothing to do: the extent is always current.
    void CalculateExtends() {}
    std::uint64_t GetModificationCounter() const { return m_ModificationCounter; }

    // Schemas. Names compare without regard to ASCII letter case; the first match wins.

    /// Overwrites the description of a field of that name and returns its index, or appends the field
    /// and lengthens every element's values by an empty text.
    int AddNodeProperty(const std::string& name, bool stored, HxPropertyInfo::PropType type, int width,
                        int decimals);
    int AddLinkProperty(const std::string& name, bool stored, HxPropertyInfo::PropType type, int width,
                        int decimals);
    /// The index of a known name, else the index of the appended name.
    int AddGroupProperty(const std::string& name);
    /// Each field as by the single form; returns the index of each in order. Counts one change.
    std::vector<int> AddNodeProperties(const std::vector<HxPropertyInfo>& fields);
    std::vector<int> AddLinkProperties(const std::vector<HxPropertyInfo>& fields);
    /// Each name as a stored text field of width 32 and 0 decimals.
    std::vector<int> AddNodeProperties(const std::vector<std::string>& names);
    std::vector<int> AddLinkProperties(const std::vector<std::string>& names);
    std::vector<int> AddGroupProperties(const std::vector<std::string>& names);

    /// True and the index when found; the index is untouched otherwise.
    bool GetNodePropertyFieldIndex(const std::string& name, int& index) const;
    bool GetLinkPropertyFieldIndex(const std::string& name, int& index) const;
    bool GetGroupPropertyFieldIndex(const std::string& name, int& index) const;
    /// The index, or -1 when not found.
    int GetNodePropertyFieldIndex(const std::string& name) const;
    int GetLinkPropertyFieldIndex(const std::string& name) const;
    int GetGroupPropertyFieldIndex(const std::string& name) const;

    unsigned GetNodePropertyCount() const { return static_cast<unsigned>(m_NodeSchema.size()); }
    unsigned GetLinkPropertyCount() const { return static_cast<unsigned>(m_LinkSchema.size()); }
    unsigned GetGroupPropertyCount() const { return static_cast<unsigned>(m_GroupPropertyNames.size()); }
    const std::string& GetNodePropertyFieldName(unsigned field) const { return m_NodeSchema[field].name; }
    const std::string& GetLinkPropertyFieldName(unsigned field) const { return m_LinkSchema[field].name; }
    const std::string& GetGroupPropertyFieldName(unsigned field) const { return m_GroupPropertyNames[field]; }
    HxPropertyInfo::PropType GetNodePropertyType(unsigned field) const { return m_NodeSchema[field].type; }
    HxPropertyInfo::PropType GetLinkPropertyType(unsigned field) const { return m_LinkSchema[field].type; }
    int GetNodePropertyWidth(unsigned field) const { return m_NodeSchema[field].width; }
    int GetLinkPropertyWidth(unsigned field) const { return m_LinkSchema[field].width; }
    int GetNodePropertyDecimals(unsigned field) const { return m_NodeSchema[field].decimals; }
    int GetLinkPropertyDecimals(unsigned field) const { return m_LinkSchema[field].decimals; }
    bool IsNodePropertyStored(unsigned field) const { return m_NodeSchema[field].stored; }
    bool IsLinkPropertyStored(unsigned field) const { return m_LinkSchema[field].stored; }

    /// The name of the first link field whose value on the first link is a number; "" when there is
    /// none or the network has no links.
    std::string GetFirstNumericLinkPropertyName() const;

    /// Converts value `field` of every element of the kind to a number or to text; true when every
    /// conversion succeeded (an element without that value counts as failed). The schema's type stays.
    bool ConvertNodePropertyNumeric(unsigned field, bool numeric);
    bool ConvertLinkPropertyNumeric(unsigned field, bool numeric);
    bool ConvertGroupPropertyNumeric(unsigned field, bool numeric);

    // Searches: linear scans of the node list in index order. Links with an unset end are never found.

    /// The first node lying exactly at (x, y), or null.
    HxNetworkNode* FindNode(double x, double y) const;
    /// The nearest node strictly closer than `tolerance`; equal distances keep the lower index.
    HxNetworkNode* FindNode(double x, double y, double tolerance) const;
    /// As the tolerance search, skipping the nodes with the listed indexes.
    HxNetworkNode* FindNodeExcept(double x, double y, double tolerance,
                                  const std::vector<long>& except) const;
    /// A link from `node1` to `node2`, or null.
    HxNetworkLink* FindLink(const HxNetworkNode* node1, const HxNetworkNode* node2) const;
    /// Among the out-links of the first node lying exactly at (x1, y1), the first whose node 2 lies
    /// exactly at (x2, y2); later nodes at (x1, y1) are not looked at.
    HxNetworkLink* FindLink(double x1, double y1, double x2, double y2) const;
    /// The link whose ends lie nearest to the two points, each end strictly within `tolerance`.
    HxNetworkLink* FindLink(double x1, double y1, double x2, double y2, double tolerance) const;
    /// As the tolerance search, skipping the links with the listed indexes.
    HxNetworkLink* FindLinkExcept(double x1, double y1, double x2, double y2, double tolerance,
                                  const std::vector<long>& except) const;

    /// The out-links of every node in flat arrays, for searches that follow links from node to node:
    /// the entries of node n are `entries[first[n]]` up to `entries[first[n + 1]]`, in the order of its
    /// out-links; each names its link, the index of the link's node 2, or `NoEnd` when that end is
    /// unset or a node of another network, and the link's index, or `NoEnd` when the link is not this
    /// network's.
    struct OutAdjacency
    {
        static constexpr std::uint32_t NoEnd = UINT32_MAX;
        struct Entry
        {
            const HxNetworkLink* link;
            std::uint32_t end;
            std::uint32_t linkIndex;
        };
        std::vector<std::size_t> first;
        std::vector<Entry> entries;
        std::uint64_t counter; ///< the modification counter it was built at
        /// Arrays of one double per entry, and empty heaps over the nodes, that searches lend each
        /// other: a search takes one (or makes one) and gives it back when it is done, so that
        /// repeated searches write to memory already in place rather than fault in a fresh array
        /// each time. Guarded by `scratchMutex`.
        mutable std::mutex scratchMutex;
        mutable std::vector<std::unique_ptr<double[]>> scratch;
        mutable std::vector<std::unique_ptr<HxIndexedMinHeap>> heaps;
    };
    /// The adjacency of the network as it is now. It is kept and built again on the first call after
    /// a change of the network, so callers keep the pointer only while the network does not change.
    /// Safe for several threads reading the network at once.
    std::shared_ptr<const OutAdjacency> GetOutAdjacency() const;

    /// Copies into this network the source's nodes inside `rect` and its links that meet `rect`
    /// (with their end nodes, also outside `rect`). Nothing happens when the schemas' field counts
    /// differ, when the source is this network or empty, or when `rect` misses the source's extent.
    /// When `rect` meets this network's extent, nodes and links already there are not copied again.
    /// Groups and way points are not copied.
    void CopyCutout(const HxNetwork2& source, const HxWorldRect& rect);

private:
    template <class Element>
    static bool Holds(const HxNetwork2* network, const std::vector<Element*>& list, const Element* element);
    bool HoldsNode(const HxNetworkNode* node) const { return Holds(this, m_Nodes, node); }
    bool HoldsLink(const HxNetworkLink* link) const { return Holds(this, m_Links, link); }
    bool HoldsGroup(const HxNetworkGroup* group) const { return Holds(this, m_Groups, group); }

    template <class Element>
    static void ResizeValues(const std::vector<Element*>& elements, std::size_t count);
    template <class Element>
    static bool ConvertField(const std::vector<Element*>& elements, unsigned field, bool numeric);

    void TakeFrom(HxNetwork2& other);
    void CountChange() { ++m_ModificationCounter; }
    void EnterNode(HxNetworkNode* node);
    void EnterLink(HxNetworkLink* link);
    void RemoveFromGroups(const HxNetworkElement* element);

    void AddToExtent(double x, double y);
    void AddToExtent(const std::vector<HxWorldPoint>& points);
    bool IsOnExtentBorder(double x, double y) const;
    /// After points were removed: recomputes the extent when one of them lay on its border.
    void RemoveFromExtent(const std::vector<HxWorldPoint>& points);
    void RecalculateExtent();

public:
    Nodes nodes;
    Links links;
    Groups groups;

private:
    mutable std::recursive_mutex m_Mutex;
    HxWorldRect m_Extent;
    bool m_ExtentValid = false;
    std::vector<HxNetworkNode*> m_Nodes;
    std::vector<HxNetworkLink*> m_Links;
    std::vector<HxNetworkGroup*> m_Groups;
    std::vector<HxPropertyInfo> m_NodeSchema;
    std::vector<HxPropertyInfo> m_LinkSchema;
    std::vector<std::string> m_GroupPropertyNames;
    std::uint64_t m_ModificationCounter = 0;
    // Built on demand by GetOutAdjacency; valid while its counter equals the modification counter.
    mutable std::mutex m_AdjacencyMutex;
    mutable std::shared_ptr<const OutAdjacency> m_Adjacency;
};

inline HxNetwork2::Nodes::const_iterator HxNetwork2::Nodes::begin() const
{
    return outer->m_Nodes.begin();
}
inline HxNetwork2::Nodes::const_iterator HxNetwork2::Nodes::end() const
{
    return outer->m_Nodes.end();
}
inline std::size_t HxNetwork2::Nodes::size() const
{
    return outer->m_Nodes.size();
}
inline HxNetwork2::HxNetworkNode* HxNetwork2::Nodes::operator[](std::size_t position) const
{
    return outer->m_Nodes[position];
}
inline HxNetwork2::Links::const_iterator HxNetwork2::Links::begin() const
{
    return outer->m_Links.begin();
}
inline HxNetwork2::Links::const_iterator HxNetwork2::Links::end() const
{
    return outer->m_Links.end();
}
inline HxNetwork2::Groups::const_iterator HxNetwork2::Groups::begin() const
{
    return outer->m_Groups.begin();
}
inline HxNetwork2::Groups::const_iterator HxNetwork2::Groups::end() const
{
    return outer->m_Groups.end();
}
inline std::size_t HxNetwork2::Groups::size() const
{
    return outer->m_Groups.size();
}
inline HxNetwork2::HxNetworkGroup* HxNetwork2::Groups::operator[](std::size_t position) const
{
    return outer->m_Groups[position];
}

// Plane geometry. The integer forms take pixel points and compute in doubles.

/// The distance between two points.
double dPointToPoint(const HxPixelPoint& a, const HxPixelPoint& b);
double dPointToPoint(double x1, double y1, double x2, double y2);
/// The distance from p to the infinite line through a and b; not a number when a and b coincide.
double dPointToLine(const HxPixelPoint& p, const HxPixelPoint& a, const HxPixelPoint& b);
double dPointToLine(double px, double py, double ax, double ay, double bx, double by);
/// The distance from p to the segment from a to b; a projection on an end counts as inside.
double dPointToLineSegment(const HxPixelPoint& p, const HxPixelPoint& a, const HxPixelPoint& b);
double dPointToLineSegment(double px, double py, double ax, double ay, double bx, double by);

/// The distance from (x, y) to the link's polyline from node 1 over the way points to node 2; infinity
/// for a link with an unset end, so that no nearest-link search picks it.
double DistanceToLink(const HxNetwork2::HxNetworkLink* link, double x, double y);

/// The nearest node to (x, y), the lower index on equal distances; null for a network without nodes.
HxNetwork2::HxNetworkNode* FindClosestNode(const HxNetwork2& network, double x, double y);

/// Distance value of a node that the shortest-path search has not reached.
constexpr double HxUnreachedDistance = 1e9;

/// Dijkstra's search from node `origin` over the out-links, until `destinationCount` nodes flagged in
/// `destinations` are settled or nothing is left to settle. `distances` (one entry per node) are set
/// to `HxUnreachedDistance`, then to the cost of the cheapest path found; `predecessors` receive the
/// previous node of each reached node and -1 for the origin, other entries are not touched. Nodes
/// flagged in `excluded` (may be null) are never entered; links with an unset end are not followed;
/// link costs must not be negative. A path whose cost reaches `HxUnreachedDistance` is not recorded.
/// With 0 destinations only the arrays are initialised. Answers true.
/// The cost function is asked once per link the search may follow (its end set and not excluded) and
/// must answer the same for a link throughout a search. It is asked for every such link at the start
/// when `destinationCount` is at least the number of nodes, and otherwise node by node as they are
/// settled until an eighth of the links were asked for, then for all the rest at once: in the order of
/// the out-link arrays, the links are read about in the order they were made, which is much faster
/// than in the scattered order of the search.
bool GetShortestPath(const HxNetwork2& network, unsigned long origin, int destinationCount,
                     const std::vector<bool>& destinations, const bool* excluded, double* distances,
                     long* predecessors,
                     const std::function<double(const HxNetwork2::HxNetworkLink*)>& linkCost);
/// The same search with the cost of each link given by its index: `linkCosts[i]` is the cost of link
/// i (std::invalid_argument when there are fewer costs than links). A link of another network that
/// leaves a node of this one is not followed.
bool GetShortestPath(const HxNetwork2& network, unsigned long origin, int destinationCount,
                     const std::vector<bool>& destinations, const bool* excluded, double* distances,
                     long* predecessors, const std::vector<double>& linkCosts);
