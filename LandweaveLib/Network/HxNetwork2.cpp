/*
 * Owns nodes, links and groups and keeps their indexes, property values and common extent in step
 * as elements come and go. An element's index is its position in the owning list, so removing one
 * renumbers those behind it, and its back pointer tells which network holds it. Property values
 * stand in the order of the schema, so a new field lengthens the values of every element of that
 * kind. Changes move a counter, by which GetOutAdjacency tells whether its cached adjacency still
 * fits.
 */
#include "LandweaveLib/HxNetwork2.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxStringUtil.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Group = HxNetwork2::HxNetworkGroup;

namespace
{
/// Values of an element added without values: a number 0 for a numeric field, an empty text for any
/// other. Given values are cut or lengthened to the schema; numeric fields become numbers (0 where the
/// text is none), text fields texts, automatic fields stay as they are.
void FitToSchema(std::vector<HxProperty>& values, const std::vector<HxPropertyInfo>& schema)
{
    if (values.empty())
    {
        values.reserve(schema.size());
        for (const HxPropertyInfo& field : schema)
            values.push_back(field.type == HxPropertyInfo::ENumeric ? HxProperty(0.0) : HxProperty());
        return;
    }
    values.resize(schema.size());
    for (std::size_t i = 0; i < schema.size(); ++i)
    {
        switch (schema[i].type)
        {
        case HxPropertyInfo::ENumeric:
            // A failed conversion means the text is no number; the field then gets 0 so that
            // numeric fields hold only numbers.
            if (!values[i].ConvertNumeric(true))
                values[i] = HxProperty(0.0);
            break;
        case HxPropertyInfo::EString:
            values[i].ConvertNumeric(false);
            break;
        default:
            break;
        }
    }
}

// The first match wins, whatever the case of ASCII letters. Without a match `index` is left alone,
// which is why callers set it to -1 beforehand.
bool FindField(const std::vector<HxPropertyInfo>& schema, const std::string& name, int& index)
{
    for (std::size_t i = 0; i < schema.size(); ++i)
    {
        if (EqualIgnoringAsciiCase(schema[i].name, name))
        {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool FindName(const std::vector<std::string>& names, const std::string& name, int& index)
{
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (EqualIgnoringAsciiCase(names[i], name))
        {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

/// Adds one field to a schema: a known name gets the new description, an unknown one is appended.
int MergeField(std::vector<HxPropertyInfo>& schema, const HxPropertyInfo& field)
{
    // Building the description anew applies the default width and decimals, even if the members of
    // `field` were set directly.
    const HxPropertyInfo info(field.name, field.type, field.stored, field.width, field.decimals);
    int index = -1;
    if (FindField(schema, info.name, index))
    {
        // The position stays the same, so field indexes handed out earlier remain valid. Values
        // already stored are not converted to a new type.
        schema[static_cast<std::size_t>(index)] = info;
        return index;
    }
    schema.push_back(info);
    return static_cast<int>(schema.size() - 1);
}

std::vector<HxPropertyInfo> TextFields(const std::vector<std::string>& names)
{
    std::vector<HxPropertyInfo> fields;
    fields.reserve(names.size());
    for (const std::string& name : names)
        fields.emplace_back(name, HxPropertyInfo::EString, true, 32, 0);
    return fields;
}

} // namespace

HxPropertyInfo::HxPropertyInfo(const std::string& name_, PropType type_, bool stored_, int width_,
                               int decimals_)
    : name(name_), type(type_), stored(stored_), width(width_), decimals(decimals_)
{
    // A numeric field given width 0 and decimals -1 gets 6 and 2, a text field 32 and 0. Zero
    // decimals are a valid choice and are kept, while a width of zero is not.
    if (width <= 0)
        width = type == EString ? 32 : 6;
    if (decimals < 0)
        decimals = type == EString ? 0 : 2;
}

// Holds the network's mutex for as long as the object lives. The methods below do not take this
// mutex themselves, so a caller who needs several calls to see one state has to hold a Lock around
// them.
HxNetwork2::Lock::Lock(const HxNetwork2& network) : m_Mutex(network.m_Mutex)
{
    m_Mutex.lock();
}

HxNetwork2::Lock::Lock(const HxNetwork2* network) : m_Mutex(network->m_Mutex)
{
    m_Mutex.lock();
}

HxNetwork2::Lock::~Lock()
{
    m_Mutex.unlock();
}

HxNetwork2::HxNetwork2() : nodes(*this), links(*this), groups(*this) {}

// The three members are bound to the network they sit in, so they are built afresh here and
// TakeFrom moves only the contents.
HxNetwork2::HxNetwork2(HxNetwork2&& other) : nodes(*this), links(*this), groups(*this)
{
    TakeFrom(other);
}

HxNetwork2& HxNetwork2::operator=(HxNetwork2&& other)
{
    if (this != &other)
    {
        // The old elements must be deleted first: TakeFrom swaps the lists and then empties those
        // of the source without deleting what they point to.
        Clear();
        TakeFrom(other);
    }
    return *this;
}

HxNetwork2::~HxNetwork2()
{
    Clear();
}

// Expects this network to be empty. Elements are not copied, so pointers to them stay valid and
// only their owner changes.
void HxNetwork2::TakeFrom(HxNetwork2& other)
{
    m_Extent = other.m_Extent;
    m_ExtentValid = other.m_ExtentValid;
    m_Nodes.swap(other.m_Nodes);
    m_Links.swap(other.m_Links);
    m_Groups.swap(other.m_Groups);
    m_NodeSchema.swap(other.m_NodeSchema);
    m_LinkSchema.swap(other.m_LinkSchema);
    m_GroupPropertyNames.swap(other.m_GroupPropertyNames);
    m_ModificationCounter = other.m_ModificationCounter;
    // The counter came with the elements: an adjacency kept here may carry the same number.
    m_Adjacency.reset();
    other.m_Adjacency.reset();
    // The indexes still fit because the lists kept their order, but each element has to name its
    // new owner or Holds would reject it.
    for (Node* node : m_Nodes)
        node->m_Network = this;
    for (Link* link : m_Links)
        link->m_Network = this;
    for (Group* group : m_Groups)
        group->m_Network = this;

    // The source lost its contents: it is an empty network that was changed.
    other.m_Nodes.clear();
    other.m_Links.clear();
    other.m_Groups.clear();
    other.m_NodeSchema.clear();
    other.m_LinkSchema.clear();
    other.m_GroupPropertyNames.clear();
    other.m_Extent = HxWorldRect();
    other.m_ExtentValid = false;
    other.CountChange();
}

// Values added here are default-made properties, not the number 0 that FitToSchema gives to a
// numeric field.
template <class Element>
void HxNetwork2::ResizeValues(const std::vector<Element*>& elements, std::size_t count)
{
    for (Element* element : elements)
        element->m_Properties.resize(count);
}

template <class Element>
bool HxNetwork2::ConvertField(const std::vector<Element*>& elements, unsigned field, bool numeric)
{
    bool all = true;
    for (Element* element : elements)
    {
        std::vector<HxProperty>& values = element->m_Properties;
        // The conversion stands before `&& all` so that it still runs after an earlier failure;
        // the other way round, the remaining elements would be skipped. A missing value counts as
        // a failure, an empty list as success.
        if (field < values.size())
            all = values[field].ConvertNumeric(numeric) && all;
        else
            all = false;
    }
    return all;
}

// Back pointer, index and list slot must all agree, which settles the question without searching
// the list. The element must still exist, as it is read here.
template <class Element>
bool HxNetwork2::Holds(const HxNetwork2* network, const std::vector<Element*>& list, const Element* element)
{
    if (element == nullptr || element->m_Network != network || element->m_Index < 0)
        return false;
    const auto index = static_cast<std::size_t>(element->m_Index);
    return index < list.size() && list[index] == element;
}

namespace
{
// An element in two networks, or twice in one, would be deleted twice, so only detached ones are
// let in.
template <class Element> void RequireDetached(const Element* element, const char* what)
{
    if (element == nullptr)
        throw std::logic_error(std::string("HxNetwork2: cannot enter a null ") + what + ".");
    if (element->GetNetwork() != nullptr)
        throw std::logic_error(std::string("HxNetwork2: the ") + what + " already belongs to a network.");
}

// Finds the place by the element's own index, so callers must reset that index only afterwards,
// and must renumber the elements that moved up.
template <class Element> void Erase(std::vector<Element*>& list, Element* element)
{
    const auto index = static_cast<std::size_t>(element->GetIndex());
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}
} // namespace

// From here on the network owns the node and deletes it in Clear. Links attached to the node are
// not entered; AddNodeRecursive does that. The check precedes every change, so a refused node
// leaves the network untouched.
long HxNetwork2::AddNode(HxNetworkNode* node)
{
    RequireDetached(node, "node");
    m_Nodes.push_back(node);
    node->m_Network = this;
    node->m_Index = static_cast<long>(m_Nodes.size() - 1);
    FitToSchema(node->m_Properties, m_NodeSchema);
    AddToExtent(node->m_X, node->m_Y);
    CountChange();
    return node->m_Index;
}

// The end nodes are not entered with the link. Its way points count towards the extent just as
// nodes do.
long HxNetwork2::AddLink(HxNetworkLink* link)
{
    RequireDetached(link, "link");
    m_Links.push_back(link);
    link->m_Network = this;
    link->m_Index = static_cast<long>(m_Links.size() - 1);
    FitToSchema(link->m_Properties, m_LinkSchema);
    AddToExtent(link->m_WayPoints);
    CountChange();
    return link->m_Index;
}

long HxNetwork2::AddGroup(HxNetworkGroup* group)
{
    RequireDetached(group, "group");
    m_Groups.push_back(group);
    group->m_Network = this;
    group->m_Index = static_cast<long>(m_Groups.size() - 1);
    // Group properties have names but no types, so their values are only brought to the right
    // number.
    group->m_Properties.resize(m_GroupPropertyNames.size());
    CountChange();
    return group->m_Index;
}

// Used by the recursive adds. The caller has to make sure the node is detached, and the values are
// only cut or lengthened, not converted to the schema's types as in AddNode.
void HxNetwork2::EnterNode(HxNetworkNode* node)
{
    m_Nodes.push_back(node);
    node->m_Network = this;
    node->m_Index = static_cast<long>(m_Nodes.size() - 1);
    node->m_Properties.resize(m_NodeSchema.size());
    AddToExtent(node->m_X, node->m_Y);
    CountChange();
}

void HxNetwork2::EnterLink(HxNetworkLink* link)
{
    m_Links.push_back(link);
    link->m_Network = this;
    link->m_Index = static_cast<long>(m_Links.size() - 1);
    link->m_Properties.resize(m_LinkSchema.size());
    AddToExtent(link->m_WayPoints);
    CountChange();
}

namespace
{
/// One element whose connections are being walked: a node's in-links and then out-links, or a link's
/// node 1 and then node 2. `next` counts the connections already looked at.
struct WalkFrame
{
    Node* node;
    Link* link;
    std::size_t next;
};
} // namespace

// Enters the node and everything detached that can be reached from it. For a node A whose out-link
// L leads to B, the order is A, L, B. Elements that already belong to some network are passed over
// and not walked through.
void HxNetwork2::AddNodeRecursive(HxNetworkNode* node)
{
    RequireDetached(node, "node");
    EnterNode(node);
    // Depth first in the order of the recursive definition, on a stack of its own: a long chain of
    // detached elements must not exhaust the thread's stack.
    std::vector<WalkFrame> stack{{node, nullptr, 0}};
    while (!stack.empty())
    {
        // The top is addressed by index because push_back may move the frames and would invalidate
        // a reference to one.
        const std::size_t top = stack.size() - 1;
        if (Node* current = stack[top].node)
        {
            // `next` runs through both lists as one: with 2 in-links and 3 out-links, 0 and 1 are
            // in-links, and 2 to 4 are out-links 0 to 2.
            const std::size_t inCount = current->m_InLinks.size();
            const std::size_t total = inCount + current->m_OutLinks.size();
            bool descended = false;
            while (stack[top].next < total && !descended)
            {
                const std::size_t i = stack[top].next++;
                Link* link = i < inCount ? current->m_InLinks[i] : current->m_OutLinks[i - inCount];
                if (link->m_Network == nullptr)
                {
                    // Entering sets the back pointer before the walk goes on, so a cycle that
                    // leads back here finds the link taken and the walk ends.
                    EnterLink(link);
                    stack.push_back({nullptr, link, 0});
                    descended = true;
                }
            }
            // Nothing detached is left around this node, so the walk returns to the frame below,
            // which goes on from its own `next`.
            if (!descended)
                stack.pop_back();
        }
        else
        {
            Link* currentLink = stack[top].link;
            bool descended = false;
            while (stack[top].next < 2 && !descended)
            {
                // The old value of `next` picks the end: 0 gives node 1, 1 gives node 2.
                Node* end = stack[top].next++ == 0 ? currentLink->m_Node1 : currentLink->m_Node2;
                if (end != nullptr && end->m_Network == nullptr)
                {
                    EnterNode(end);
                    stack.push_back({end, nullptr, 0});
                    descended = true;
                }
            }
            if (!descended)
                stack.pop_back();
        }
    }
}

void HxNetwork2::AddLinkRecursive(HxNetworkLink* link)
{
    RequireDetached(link, "link");
    // A link is entered with the nodes reached from it; entering it first and then walking from each
    // detached end gives the same order as the recursive definition.
    EnterLink(link);
    for (Node* end : {link->m_Node1, link->m_Node2})
    {
        // Tested for each end in turn, since the walk from node 1 may already have entered node 2.
        if (end != nullptr && end->m_Network == nullptr)
        {
            // AddNodeRecursive enters the end and walks on from it.
            AddNodeRecursive(end);
        }
    }
}

// Removes every occurrence and keeps the order of the other members. The element itself is only
// compared by address.
void HxNetwork2::RemoveFromGroups(const HxNetworkElement* element)
{
    for (Group* group : m_Groups)
    {
        auto& members = group->m_Members;
        members.erase(std::remove(members.begin(), members.end(), element), members.end());
    }
}

// The node lives on and belongs to the caller. Its links stay in the network with that end unset.
void HxNetwork2::DetachNode(HxNetworkNode* node)
{
    if (node == nullptr)
        return;
    if (!HoldsNode(node))
        throw std::logic_error("HxNetwork2::DetachNode: the node does not belong to this network.");
    // The links are unhooked before the node forgets them; otherwise they would keep pointing at a
    // node that may soon be deleted.
    for (Link* link : node->m_InLinks)
    {
        if (link->m_Node2 == node)
            link->m_Node2 = nullptr;
    }
    for (Link* link : node->m_OutLinks)
    {
        if (link->m_Node1 == node)
            link->m_Node1 = nullptr;
    }
    node->m_InLinks.clear();
    node->m_OutLinks.clear();
    RemoveFromGroups(node);
    // Kept for the renumbering: when node 2 of 5 goes, the former nodes 3 and 4 become 2 and 3.
    const long index = node->m_Index;
    Erase(m_Nodes, node);
    for (std::size_t i = static_cast<std::size_t>(index); i < m_Nodes.size(); ++i)
        m_Nodes[i]->m_Index = static_cast<long>(i);
    node->m_Network = nullptr;
    node->m_Index = -1;
    // The extent can shrink only if the node lay on its border. The node has already left the
    // list, so the recalculation no longer counts it.
    if (IsOnExtentBorder(node->m_X, node->m_Y))
        RecalculateExtent();
    CountChange();
}

void HxNetwork2::DeleteNode(HxNetworkNode* node)
{
    if (node == nullptr)
        return;
    if (!HoldsNode(node))
        throw std::logic_error("HxNetwork2::DeleteNode: the node does not belong to this network.");
    // Detaching first clears the references that links and groups hold to the node, so none is
    // left dangling.
    DetachNode(node);
    delete node;
}

// The counterpart of AddLink: the link leaves its end nodes and all groups, the links behind it
// move up, and the caller owns it afterwards.
void HxNetwork2::DetachLink(HxNetworkLink* link)
{
    if (link == nullptr)
        return;
    if (!HoldsLink(link))
        throw std::logic_error("HxNetwork2::DetachLink: the link does not belong to this network.");
    if (link->m_Node1 != nullptr)
        link->m_Node1->RemoveOutLink(link);
    if (link->m_Node2 != nullptr)
        link->m_Node2->RemoveInLink(link);
    RemoveFromGroups(link);
    const long index = link->m_Index;
    Erase(m_Links, link);
    for (std::size_t i = static_cast<std::size_t>(index); i < m_Links.size(); ++i)
        m_Links[i]->m_Index = static_cast<long>(i);
    link->m_Network = nullptr;
    link->m_Index = -1;
    // Must come after the link has left the list, as a recalculation goes over the links still in
    // it.
    RemoveFromExtent(link->m_WayPoints);
    CountChange();
}

void HxNetwork2::DeleteLink(HxNetworkLink* link)
{
    if (link == nullptr)
        return;
    if (!HoldsLink(link))
        throw std::logic_error("HxNetwork2::DeleteLink: the link does not belong to this network.");
    DetachLink(link);
    delete link;
}

void HxNetwork2::DeleteGroup(HxNetworkGroup* group)
{
    if (group == nullptr)
        return;
    if (!HoldsGroup(group))
        throw std::logic_error("HxNetwork2::DeleteGroup: the group does not belong to this network.");
    // A group can itself be a member of other groups. Its own members are not deleted, and having
    // no coordinates it leaves the extent as it is.
    RemoveFromGroups(group);
    const long index = group->m_Index;
    Erase(m_Groups, group);
    for (std::size_t i = static_cast<std::size_t>(index); i < m_Groups.size(); ++i)
        m_Groups[i]->m_Index = static_cast<long>(i);
    group->m_Network = nullptr;
    group->m_Index = -1;
    delete group;
    CountChange();
}

// Only for nodes outside any network: one that is still listed would leave a dangling pointer
// there and be deleted again by Clear. Null is ignored.
void HxNetwork2::DeleteUncontainedNode(HxNetworkNode* node)
{
    if (node == nullptr)
        return;
    if (node->m_Network != nullptr)
        throw HxTextException("Detach the node from the network before deleting the node.");
    delete node;
}

void HxNetwork2::DeleteUncontainedLink(HxNetworkLink* link)
{
    if (link == nullptr)
        return;
    if (link->m_Network != nullptr)
        throw HxTextException("Detach the link from the network before deleting the link.");
    delete link;
}

void HxNetwork2::DeleteUncontainedGroup(HxNetworkGroup* group)
{
    if (group == nullptr)
        return;
    if (group->m_Network != nullptr)
        throw HxTextException("Detach the group from the network before deleting the group.");
    delete group;
}

void HxNetwork2::Clear()
{
    // Nodes go first: each unsets the ends of the links that name it, so that the links, deleted
    // next, find no node of this network to leave.
    for (Node* node : m_Nodes)
    {
        // The back pointer is reset before the deletion, so the node already reads as detached
        // when its destructor runs.
        node->m_Network = nullptr;
        node->m_Index = -1;
        delete node;
    }
    for (Link* link : m_Links)
    {
        link->m_Network = nullptr;
        link->m_Index = -1;
        delete link;
    }
    for (Group* group : m_Groups)
    {
        group->m_Network = nullptr;
        group->m_Index = -1;
        delete group;
    }
    m_Nodes.clear();
    m_Links.clear();
    m_Groups.clear();
    m_NodeSchema.clear();
    m_LinkSchema.clear();
    m_GroupPropertyNames.clear();
    m_Extent = HxWorldRect();
    m_ExtentValid = false;
    CountChange();
}

// The node has to belong to this network, which is not checked; its new position goes into the
// extent either way.
void HxNetwork2::SetCoords(HxNetworkNode* node, double x, double y)
{
    // True when the node lies on a side and moves inwards from it. With the left side at 0, moving
    // from x = 0 to 5 may shrink the extent and needs a full recalculation, while moving to -3
    // merely widens it.
    const bool leavesBorder = (node->m_X == m_Extent.left && x > m_Extent.left) ||
                              (node->m_Y == m_Extent.top && y < m_Extent.top) ||
                              (node->m_X == m_Extent.right && x < m_Extent.right) ||
                              (node->m_Y == m_Extent.bottom && y > m_Extent.bottom);
    if (leavesBorder)
    {
        // The new position must be in place first, because the recalculation reads it from the
        // node.
        node->m_X = x;
        node->m_Y = y;
        RecalculateExtent();
    }
    else
    {
        AddToExtent(x, y);
        node->m_X = x;
        node->m_Y = y;
    }
    CountChange();
}

// False means that the network has no point yet; `extent` then receives a default rectangle that
// says nothing.
bool HxNetwork2::GetExtends(HxWorldRect& extent) const
{
    extent = m_Extent;
    return m_ExtentValid;
}

void HxNetwork2::AddToExtent(double x, double y)
{
    // The first point makes a rectangle without area. Comparing it with the default rectangle
    // instead would let that rectangle's corners count as points.
    if (!m_ExtentValid)
    {
        m_Extent = HxWorldRect(x, y, x, y);
        m_ExtentValid = true;
        return;
    }
    m_Extent.left = std::min(m_Extent.left, x);
    m_Extent.right = std::max(m_Extent.right, x);
    // Top is the largest y and bottom the smallest.
    m_Extent.top = std::max(m_Extent.top, y);
    m_Extent.bottom = std::min(m_Extent.bottom, y);
}

void HxNetwork2::AddToExtent(const std::vector<HxWorldPoint>& points)
{
    for (const HxWorldPoint& point : points)
        AddToExtent(point.x, point.y);
}

// Exact comparison is enough, as the sides are copies of point coordinates and not computed
// values.
bool HxNetwork2::IsOnExtentBorder(double x, double y) const
{
    return x == m_Extent.left || x == m_Extent.right || y == m_Extent.top || y == m_Extent.bottom;
}

void HxNetwork2::RemoveFromExtent(const std::vector<HxWorldPoint>& points)
{
    for (const HxWorldPoint& point : points)
    {
        if (IsOnExtentBorder(point.x, point.y))
        {
            // One recalculation covers all the points, so the rest need no test.
            RecalculateExtent();
            return;
        }
    }
}

void HxNetwork2::RecalculateExtent()
{
    // Way points count even when no node is left, so that the extent covers every point.
    m_Extent = HxWorldRect();
    m_ExtentValid = false;
    for (const Node* node : m_Nodes)
        AddToExtent(node->m_X, node->m_Y);
    for (const Link* link : m_Links)
        AddToExtent(link->m_WayPoints);
}

int HxNetwork2::AddNodeProperty(const std::string& name, bool stored, HxPropertyInfo::PropType type,
                                int width, int decimals)
{
    const std::size_t before = m_NodeSchema.size();
    const int index = MergeField(m_NodeSchema, HxPropertyInfo(name, type, stored, width, decimals));
    // A known name only had its description replaced, so the number of values still fits.
    if (m_NodeSchema.size() != before)
    {
        ResizeValues(m_Nodes, m_NodeSchema.size());
        CountChange();
    }
    return index;
}

int HxNetwork2::AddLinkProperty(const std::string& name, bool stored, HxPropertyInfo::PropType type,
                                int width, int decimals)
{
    const std::size_t before = m_LinkSchema.size();
    const int index = MergeField(m_LinkSchema, HxPropertyInfo(name, type, stored, width, decimals));
    if (m_LinkSchema.size() != before)
    {
        ResizeValues(m_Links, m_LinkSchema.size());
        CountChange();
    }
    return index;
}

int HxNetwork2::AddGroupProperty(const std::string& name)
{
    int index = -1;
    if (FindName(m_GroupPropertyNames, name, index))
        return index;
    m_GroupPropertyNames.push_back(name);
    ResizeValues(m_Groups, m_GroupPropertyNames.size());
    CountChange();
    return static_cast<int>(m_GroupPropertyNames.size() - 1);
}

// Returns one index per given field, in the same order. With two fields in the schema, the first
// being "a", adding "a", "b" and "B" returns 0, 2, 2, because names differing only in case are one
// field.
std::vector<int> HxNetwork2::AddNodeProperties(const std::vector<HxPropertyInfo>& fields)
{
    const std::size_t before = m_NodeSchema.size();
    std::vector<int> indexes;
    indexes.reserve(fields.size());
    for (const HxPropertyInfo& field : fields)
        indexes.push_back(MergeField(m_NodeSchema, field));
    // Lengthening once after all fields are merged spares a pass over the nodes for each field.
    if (m_NodeSchema.size() != before)
        ResizeValues(m_Nodes, m_NodeSchema.size());
    CountChange();
    return indexes;
}

std::vector<int> HxNetwork2::AddLinkProperties(const std::vector<HxPropertyInfo>& fields)
{
    const std::size_t before = m_LinkSchema.size();
    std::vector<int> indexes;
    indexes.reserve(fields.size());
    for (const HxPropertyInfo& field : fields)
        indexes.push_back(MergeField(m_LinkSchema, field));
    if (m_LinkSchema.size() != before)
        ResizeValues(m_Links, m_LinkSchema.size());
    CountChange();
    return indexes;
}

std::vector<int> HxNetwork2::AddNodeProperties(const std::vector<std::string>& names)
{
    return AddNodeProperties(TextFields(names));
}

std::vector<int> HxNetwork2::AddLinkProperties(const std::vector<std::string>& names)
{
    return AddLinkProperties(TextFields(names));
}

std::vector<int> HxNetwork2::AddGroupProperties(const std::vector<std::string>& names)
{
    const std::size_t before = m_GroupPropertyNames.size();
    std::vector<int> indexes;
    indexes.reserve(names.size());
    for (const std::string& name : names)
    {
        int index = -1;
        // The search also sees names appended earlier in this loop, so a name repeated in the list
        // gets the same index twice.
        if (!FindName(m_GroupPropertyNames, name, index))
        {
            m_GroupPropertyNames.push_back(name);
            index = static_cast<int>(m_GroupPropertyNames.size() - 1);
        }
        indexes.push_back(index);
    }
    if (m_GroupPropertyNames.size() != before)
        ResizeValues(m_Groups, m_GroupPropertyNames.size());
    CountChange();
    return indexes;
}

// When the name is unknown, returns false and leaves `index` unchanged; the overload that returns
// the index gives -1 instead.
bool HxNetwork2::GetNodePropertyFieldIndex(const std::string& name, int& index) const
{
    return FindField(m_NodeSchema, name, index);
}

bool HxNetwork2::GetLinkPropertyFieldIndex(const std::string& name, int& index) const
{
    return FindField(m_LinkSchema, name, index);
}

bool HxNetwork2::GetGroupPropertyFieldIndex(const std::string& name, int& index) const
{
    return FindName(m_GroupPropertyNames, name, index);
}

int HxNetwork2::GetNodePropertyFieldIndex(const std::string& name) const
{
    int index = -1;
    FindField(m_NodeSchema, name, index);
    return index;
}

int HxNetwork2::GetLinkPropertyFieldIndex(const std::string& name) const
{
    int index = -1;
    FindField(m_LinkSchema, name, index);
    return index;
}

int HxNetwork2::GetGroupPropertyFieldIndex(const std::string& name) const
{
    int index = -1;
    FindName(m_GroupPropertyNames, name, index);
    return index;
}

// Goes by the values of the first link, not by the types in the schema, so a field of any type
// counts if that link holds a number in it. Returns an empty name when there is no link or no such
// value.
std::string HxNetwork2::GetFirstNumericLinkPropertyName() const
{
    if (m_Links.empty())
        return std::string();
    const std::vector<HxProperty>& values = m_Links.front()->m_Properties;
    for (std::size_t i = 0; i < m_LinkSchema.size() && i < values.size(); ++i)
    {
        if (values[i].IsNumeric())
            return m_LinkSchema[i].name;
    }
    return std::string();
}

// Converts the stored values but not the type in the schema. False means that at least one value
// could not be converted; the others are converted all the same.
bool HxNetwork2::ConvertNodePropertyNumeric(unsigned field, bool numeric)
{
    const bool all = ConvertField(m_Nodes, field, numeric);
    CountChange();
    return all;
}

bool HxNetwork2::ConvertLinkPropertyNumeric(unsigned field, bool numeric)
{
    const bool all = ConvertField(m_Links, field, numeric);
    CountChange();
    return all;
}

bool HxNetwork2::ConvertGroupPropertyNumeric(unsigned field, bool numeric)
{
    const bool all = ConvertField(m_Groups, field, numeric);
    CountChange();
    return all;
}

// Lists the out-links of all nodes in one array: those of node i stand from first[i] up to but not
// including first[i + 1]. Nodes with 2, 0 and 3 out-links give 0, 2, 2, 5. The mutex orders
// readers only; the network must not be changed during the call.
std::shared_ptr<const HxNetwork2::OutAdjacency> HxNetwork2::GetOutAdjacency() const
{
    // Readers that share the network may call at the same time; one builds, the others wait for it.
    std::lock_guard<std::mutex> guard(m_AdjacencyMutex);
    // Shared ownership keeps this adjacency alive for a reader even after a newer one replaces it,
    // but the link pointers inside last only as long as the links.
    if (m_Adjacency != nullptr && m_Adjacency->counter == m_ModificationCounter)
        return m_Adjacency;
    // NoEnd marks a missing index, so real indexes have to stay below it.
    if (m_Nodes.size() >= OutAdjacency::NoEnd || m_Links.size() >= OutAdjacency::NoEnd)
        throw std::length_error("HxNetwork2::GetOutAdjacency: too many nodes or links");
    auto adjacency = std::make_shared<OutAdjacency>();
    adjacency->counter = m_ModificationCounter;
    adjacency->first.reserve(m_Nodes.size() + 1);
    adjacency->entries.reserve(m_Links.size());
    for (const Node* node : m_Nodes)
    {
        adjacency->first.push_back(adjacency->entries.size());
        for (const Link* link : node->m_OutLinks)
        {
            const Node* end = link->m_Node2;
            // An end that is unset or outside this network has no index here and is entered as
            // NoEnd.
            const bool inside = end != nullptr && end->m_Network == this;
            const bool own = link->m_Network == this;
            adjacency->entries.push_back(
                {link, inside ? static_cast<std::uint32_t>(end->m_Index) : OutAdjacency::NoEnd,
                 own ? static_cast<std::uint32_t>(link->m_Index) : OutAdjacency::NoEnd});
        }
    }
    // The closing entry gives the last node an end to its range, too.
    adjacency->first.push_back(adjacency->entries.size());
    // Stored only when complete, so an exception while building leaves the earlier state in place.
    m_Adjacency = std::move(adjacency);
    return m_Adjacency;
}
