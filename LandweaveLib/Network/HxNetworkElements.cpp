#include "LandweaveLib/HxNetwork2.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <mutex>
#include <new>
#include <sstream>
#include <utility>

// Under the address sanitizer every link has an allocation of its own, so that a use after deletion
// is caught.
#if defined(__SANITIZE_ADDRESS__)
#define LANDWEAVE_LINKS_APART 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LANDWEAVE_LINKS_APART 1
#endif
#endif

using Element = HxNetwork2::HxNetworkElement;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Group = HxNetwork2::HxNetworkGroup;

namespace
{
bool EraseFirst(std::vector<Link*>& links, const Link* link)
{
    const auto found = std::find(links.begin(), links.end(), link);
    if (found == links.end())
        return false;
    links.erase(found);
    return true;
}

/// The blocks that link objects are made in. A block is aligned to its size, so that a slot finds its
/// block by its address; it hands out slots in address order first and takes back deleted ones on
/// its free list. New links come from the first block on the list of blocks with room; a new block
/// goes to the front, a full one that gets a slot back to the end, so that a network being built
/// keeps filling one block after the other. A block whose last link goes is given back, except the
/// front one, which starts over.
class LinkPool
{
public:
    /// Never destroyed: links may be deleted by other objects' destructors at exit.
    static LinkPool& Get()
    {
        static LinkPool* const pool = new LinkPool();
        return *pool;
    }

    void* Allocate()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        Block* block = m_First;
        if (block == nullptr)
        {
            block = static_cast<Block*>(std::aligned_alloc(BlockSize, BlockSize));
            if (block == nullptr)
                throw std::bad_alloc();
            *block = Block{};
            PushFront(block);
        }
        void* slot;
        if (block->free != nullptr)
        {
            slot = block->free;
            block->free = block->free->next;
        }
        else
            slot = reinterpret_cast<char*>(block) + HeaderSize + block->used++ * SlotSize;
        ++block->live;
        if (block->free == nullptr && block->used == SlotsPerBlock)
            Unlist(block);
        return slot;
    }

    void Free(void* slot)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(slot);
        auto* const block = reinterpret_cast<Block*>(address & ~(std::uintptr_t{BlockSize} - 1));
        --block->live;
        if (block->live == 0 && block == m_First)
        {
            block->free = nullptr;
            block->used = 0;
            return;
        }
        if (block->live == 0)
        {
            if (block->listed)
                Unlist(block);
            std::free(block);
            return;
        }
        auto* const freed = static_cast<FreeSlot*>(slot);
        freed->next = block->free;
        block->free = freed;
        if (!block->listed)
            PushBack(block);
    }

private:
    struct FreeSlot
    {
        FreeSlot* next;
    };
    struct Block
    {
        Block* previous;
        Block* next;
        FreeSlot* free;     // deleted slots
        std::size_t used;   // slots handed out in address order so far
        std::size_t live;   // links in the block
        bool listed;        // on the list of blocks with room
    };
    static constexpr std::size_t Alignment = alignof(std::max_align_t);
    static constexpr std::size_t SlotSize = (sizeof(Link) + Alignment - 1) / Alignment * Alignment;
    static constexpr std::size_t HeaderSize = (sizeof(Block) + 63) / 64 * 64;
    static constexpr std::size_t BlockSize = std::size_t{1} << 18;
    static constexpr std::size_t SlotsPerBlock = (BlockSize - HeaderSize) / SlotSize;
    static_assert(alignof(Link) <= Alignment, "link slots are aligned for any fundamental type");

    void PushFront(Block* block)
    {
        block->previous = nullptr;
        block->next = m_First;
        (m_First != nullptr ? m_First->previous : m_Last) = block;
        m_First = block;
        block->listed = true;
    }
    void PushBack(Block* block)
    {
        block->next = nullptr;
        block->previous = m_Last;
        (m_Last != nullptr ? m_Last->next : m_First) = block;
        m_Last = block;
        block->listed = true;
    }
    void Unlist(Block* block)
    {
        (block->previous != nullptr ? block->previous->next : m_First) = block->next;
        (block->next != nullptr ? block->next->previous : m_Last) = block->previous;
        block->previous = block->next = nullptr;
        block->listed = false;
    }

    std::mutex m_Mutex;
    Block* m_First = nullptr; // the blocks with room
    Block* m_Last = nullptr;
};
} // namespace

void* Link::operator new(std::size_t size)
{
#ifndef LANDWEAVE_LINKS_APART
    if (size == sizeof(Link))
        return LinkPool::Get().Allocate();
#endif
    return ::operator new(size);
}

void Link::operator delete(void* link, std::size_t size)
{
    if (link == nullptr)
        return;
#ifndef LANDWEAVE_LINKS_APART
    if (size == sizeof(Link))
    {
        LinkPool::Get().Free(link);
        return;
    }
#else
    static_cast<void>(size);
#endif
    ::operator delete(link);
}

// Elements are deleted only by their network or, detached, by the static DeleteUncontained operations,
// which refuse contained ones; so no element destructor has anything to refuse.
Element::~HxNetworkElement() = default;

void Element::CountChange()
{
    if (m_Network != nullptr)
        m_Network->CountChange();
}

void Element::SetProperties(const std::vector<HxProperty>& values)
{
    m_Properties = values;
    CountChange();
}

void Element::SetProperty(unsigned field, const HxProperty& value)
{
    m_Properties[field] = value;
    CountChange();
}

void Element::SetPropertyValue(unsigned field, const std::string& text)
{
    m_Properties[field].SetValue(text);
    CountChange();
}

void Element::SetPropertyValue(unsigned field, double number)
{
    m_Properties[field].SetValue(number);
    CountChange();
}

Node::HxNetworkNode() = default;

Node::HxNetworkNode(double x, double y) : m_X(x), m_Y(y) {}

Node::HxNetworkNode(double x, double y, HxNetwork2& network) : m_X(x), m_Y(y)
{
    network.AddNode(this);
}

Node::HxNetworkNode(double x, double y, HxNetwork2& network, const std::vector<HxProperty>& values)
    : HxNetworkElement(values), m_X(x), m_Y(y)
{
    network.AddNode(this);
}

Node::HxNetworkNode(const HxNetworkNode& other) : HxNetworkElement(other), m_X(other.m_X), m_Y(other.m_Y) {}

Node& Node::operator=(const HxNetworkNode& other)
{
    if (this == &other)
        return *this;
    m_Properties = other.m_Properties;
    if (m_Network != nullptr)
    {
        m_Network->SetCoords(this, other.m_X, other.m_Y); // counts the change
    }
    else
    {
        m_X = other.m_X;
        m_Y = other.m_Y;
    }
    return *this;
}

Node::~HxNetworkNode()
{
    for (Link* link : m_InLinks)
    {
        if (link->m_Node2 == this)
            link->m_Node2 = nullptr;
    }
    for (Link* link : m_OutLinks)
    {
        if (link->m_Node1 == this)
            link->m_Node1 = nullptr;
    }
}

void Node::SetCoords(double x, double y)
{
    m_X = x;
    m_Y = y;
    CountChange();
}

void Node::AddOutLink(HxNetworkLink* link)
{
    if (link->m_Node1 == this)
        return;
    if (link->m_Node1 != nullptr)
        link->m_Node1->RemoveOutLink(link);
    m_OutLinks.push_back(link);
    link->m_Node1 = this;
    CountChange();
}

void Node::AddInLink(HxNetworkLink* link)
{
    if (link->m_Node2 == this)
        return;
    if (link->m_Node2 != nullptr)
        link->m_Node2->RemoveInLink(link);
    m_InLinks.push_back(link);
    link->m_Node2 = this;
    CountChange();
}

void Node::RemoveOutLink(HxNetworkLink* link)
{
    // A link that is not among the out-links is left alone: unsetting its end would leave it in
    // another node's list.
    if (!EraseFirst(m_OutLinks, link))
        return;
    if (link->m_Node1 == this)
        link->m_Node1 = nullptr;
    CountChange();
}

void Node::RemoveInLink(HxNetworkLink* link)
{
    if (!EraseFirst(m_InLinks, link))
        return;
    if (link->m_Node2 == this)
        link->m_Node2 = nullptr;
    CountChange();
}

std::string Node::string() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << '[' << m_X << ',' << m_Y << ']';
    return text.str();
}

Link::HxNetworkLink() = default;

Link::HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2)
{
    ConnectNode1(node1);
    ConnectNode2(node2);
}

Link::HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2, HxNetwork2& network)
{
    network.AddLink(this);
    ConnectNode1(node1);
    ConnectNode2(node2);
}

Link::HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2, HxNetwork2& network,
                    const std::vector<HxProperty>& values)
    : HxNetworkElement(values)
{
    network.AddLink(this);
    ConnectNode1(node1);
    ConnectNode2(node2);
}

Link::HxNetworkLink(const HxNetworkLink& other) : HxNetworkElement(other), m_WayPoints(other.m_WayPoints) {}

Link& Link::operator=(const HxNetworkLink& other)
{
    if (this == &other)
        return *this;
    std::vector<HxWorldPoint> wayPoints(other.m_WayPoints);
    m_Properties = other.m_Properties;
    if (m_Network != nullptr)
    {
        SetWayPoints(wayPoints); // counts the change
    }
    else
    {
        m_WayPoints.swap(wayPoints);
    }
    return *this;
}

Link::~HxNetworkLink()
{
    // An end still set is a node of another network or none (a network unsets the ends its own nodes
    // hold before deleting its links); leaving that node's list is a change of the node's network.
    if (m_Node1 != nullptr && EraseFirst(m_Node1->m_OutLinks, this))
        m_Node1->CountChange();
    if (m_Node2 != nullptr && EraseFirst(m_Node2->m_InLinks, this))
        m_Node2->CountChange();
}

void Link::ConnectNode1(HxNetworkNode* node)
{
    if (node == m_Node1)
        return;
    if (m_Node1 != nullptr)
        m_Node1->RemoveOutLink(this);
    if (node != nullptr)
        node->AddOutLink(this);
}

void Link::ConnectNode2(HxNetworkNode* node)
{
    if (node == m_Node2)
        return;
    if (m_Node2 != nullptr)
        m_Node2->RemoveInLink(this);
    if (node != nullptr)
        node->AddInLink(this);
}

void Link::SetWayPoints(const std::vector<HxWorldPoint>& wayPoints)
{
    SetWayPoints(std::vector<HxWorldPoint>(wayPoints));
}

void Link::SetWayPoints(std::vector<HxWorldPoint>&& wayPoints)
{
    std::vector<HxWorldPoint> old(std::move(wayPoints));
    m_WayPoints.swap(old);
    if (m_Network != nullptr)
    {
        // The list is replaced first, so that a recomputed extent no longer holds the old points.
        m_Network->RemoveFromExtent(old);
        m_Network->AddToExtent(m_WayPoints);
        m_Network->CountChange();
    }
}

void Link::ClearWayPoints()
{
    if (m_WayPoints.empty())
        return;
    std::vector<HxWorldPoint> old;
    m_WayPoints.swap(old);
    if (m_Network != nullptr)
    {
        m_Network->RemoveFromExtent(old);
        m_Network->CountChange();
    }
}

Group::HxNetworkGroup() = default;

Group::HxNetworkGroup(HxNetwork2& network)
{
    network.AddGroup(this);
}

Group::HxNetworkGroup(HxNetwork2& network, const std::vector<HxProperty>& values) : HxNetworkElement(values)
{
    network.AddGroup(this);
}

Group::HxNetworkGroup(const HxNetworkGroup& other) : HxNetworkElement(other), m_Members(other.m_Members) {}

Group& Group::operator=(const HxNetworkGroup& other)
{
    if (this == &other)
        return *this;
    m_Members = other.m_Members;
    SetProperties(other.m_Properties);
    return *this;
}

Group::~HxNetworkGroup() = default;

int Group::AddElement(HxNetworkElement* element)
{
    m_Members.push_back(element);
    return static_cast<int>(m_Members.size() - 1);
}

bool HxNetwork2::HxNodeHasCoordinates::operator()(const HxNetworkNode* node) const
{
    return node->GetX() == m_X && node->GetY() == m_Y;
}

bool HxNetwork2::HxLinkHasCoordinates::operator()(const HxNetworkLink* link) const
{
    const HxNetworkNode* node1 = link->GetNode1();
    const HxNetworkNode* node2 = link->GetNode2();
    return node1 != nullptr && node2 != nullptr && node1->GetX() == m_X1 && node1->GetY() == m_Y1 &&
           node2->GetX() == m_X2 && node2->GetY() == m_Y2;
}
