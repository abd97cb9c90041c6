/*
 * Orders the phases of model blocks and hands them out when they may run. Each block has three
 * nodes: update time lines, compute accumulating and compute transitory variables. AddRelation
 * turns variable relations into orderings between nodes and keeps a labelled list that agrees with
 * all of them, which shows circles as they arise. A pass begins with PrepareAll, PrepareStep or
 * PrepareUpdate, which count what each node waits for; the caller then takes ready nodes, computes
 * them and reports each with NodeDone, which makes further nodes ready.
 */
#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxVarBase.h"

#include "HxKeptArrays.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

using boost::posix_time::ptime;

namespace
{
const char* const RuleTexts[] = {
    ": update time lines before computing accumulating variables",
    ": update time lines before computing transitory variables",
    ": compute accumulating variables before transitory variables",
};

const char* const IncompatibleHeader = "Set of variable relations is incompatible:\n\n";

int LowestBit(std::uint64_t word)
{
    // The word must not be zero, for which the builtin has no defined result. Binary 1000 gives 3.
    return __builtin_ctzll(word);
}

/// Sizes `array` to `size` copies of `value`, in storage kept from earlier arrays if there is.
template <class T> void MakeKeptArray(std::vector<T>& array, std::size_t size, const T& value)
{
    HxKeptArrays<T>::Lend(array, size);
    array.assign(size, value);
}
} // namespace

// Node

HxModelBlockScheduler::Node::Node() : m_ModelBlock(nullptr), m_Kind(-1), m_Cost(0) {}

HxModelBlockScheduler::Node::Node(HxElementaryModelBlock* modelBlock, std::int32_t kind, std::int32_t cost)
    : m_ModelBlock(modelBlock), m_Kind(kind), m_Cost(cost)
{
}

// An empty text stands for a node without a block, such as the one GetNextReadyNode returns when
// nothing is ready.
std::string HxModelBlockScheduler::Node::GetText() const
{
    if (m_ModelBlock == nullptr)
        return std::string();
    switch (m_Kind)
    {
    case Parameter:
        return m_ModelBlock->GetXmlID() + " (update time lines)";
    case Accumulating:
        return m_ModelBlock->GetXmlID() + " (accumulating)";
    case Transitory:
        return m_ModelBlock->GetXmlID() + " (transitory)";
    default:
        return m_ModelBlock->GetXmlID();
    }
}

void HxModelBlockScheduler::Node::Compute(ptime time, bool reset) const
{
    if (m_ModelBlock == nullptr)
        return;
    switch (m_Kind)
    {
    case Parameter:
        m_ModelBlock->UpdateTimeLines(time);
        break;
    case Transitory:
        m_ModelBlock->ComputeTransitoryVariables(time);
        break;
    default:
        // Only this phase heeds reset: the block is then reset to the given time instead of being
        // computed forward.
        if (reset)
            m_ModelBlock->DoReset(time);
        else
            m_ModelBlock->ComputeAccumulatingVariables(time);
        break;
    }
}

HxModelBlockScheduler::IncompatibleRelationError::IncompatibleRelationError(const std::string& explanation)
    : std::runtime_error(explanation)
{
}

HxModelBlockScheduler::IncompatibleRelationError::~IncompatibleRelationError() = default;

// Scheduler

HxModelBlockScheduler::HxModelBlockScheduler(const std::vector<HxElementaryModelBlock*>& modelBlocks,
                                             std::size_t expectedRelations)
    : m_BlockCount(static_cast<int>(modelBlocks.size())), m_NodeCount(3 * m_BlockCount), m_SlotMask(0),
      m_Words((static_cast<std::size_t>(m_NodeCount) + 63) / 64), m_First(m_NodeCount > 0 ? 0 : -1),
      m_ReasonsCleared(false), m_Stamp(0), m_AdjacencyDirty(true), m_ReadyHint(0), m_Active(0)
{
    // The arrays take the storage of schedulers gone before on this thread, see `HxKeptArrays`.
    const auto nodes = static_cast<std::size_t>(m_NodeCount);
    // Storage is borrowed before the array is filled, so that assign can use it instead of
    // allocating.
    HxKeptArrays<HxElementaryModelBlock*>::Lend(m_ModelBlocks, modelBlocks.size());
    m_ModelBlocks.assign(modelBlocks.begin(), modelBlocks.end());
    MakeKeptArray(m_Counts, nodes, -1);
    MakeKeptArray(m_Costs, nodes, 0);
    m_Ready.assign(m_Words, 0);
    // Spreads the first labels evenly below 2^62. With 4 blocks there are 12 nodes and the step is
    // 2^62 / 13, which leaves wide gaps for nodes that are moved in between later.
    const std::uint64_t spacing = (std::uint64_t(1) << 62) / (static_cast<std::uint64_t>(m_NodeCount) + 1);
    HxKeptArrays<NodeRecord>::Lend(m_Nodes, nodes);
    m_Nodes.reserve(nodes);
    for (int node = 0; node < m_NodeCount; ++node)
    {
        // The list starts in node order: all time lines, all accumulating, all transitory. The
        // block rules lead from lower to higher numbers, so they agree with it from the start.
        // From here on the label of a node must stay below the labels of all nodes that have to
        // follow it.
        m_Nodes.push_back(NodeRecord{spacing * (static_cast<std::uint64_t>(node) + 1), node - 1,
                                     node + 1 < m_NodeCount ? node + 1 : -1, -1, -1, 0});
    }
    // A power of two, so that a mask can replace the modulo, and at least twice the blocks: 3
    // blocks give 8 slots. As half the slots or more stay empty, each probe in the tables comes to
    // an end.
    std::size_t slots = 1;
    while (slots < 2 * static_cast<std::size_t>(m_BlockCount))
        slots *= 2;
    m_SlotMask = slots - 1;
    MakeKeptArray(m_AddressSlots, slots, -1);
    MakeKeptArray(m_IdSlots, slots, IdSlot{0, -1});
    MakeKeptArray(m_FirstWithId, static_cast<std::size_t>(m_BlockCount), 0);
    const std::hash<std::string> hashId;
    // A block listed twice keeps its first index, an id its first block. The blocks of a large
    // model lie out of the cache, and so do the slots of its tables: a block is fetched sixteen
    // places ahead, its id is hashed eight places ahead and its slots are fetched then, so that
    // entering a block waits for neither. `hashes` holds the hashes of the blocks in between.
    constexpr int Ahead = 8;
    // A ring indexed by i % 16: the hash of block 20 is stored in place 4 when i is 12 and read
    // when i is 20. Block 36 takes the place at i = 28, after its last use.
    std::size_t hashes[2 * Ahead];
    const auto hashAhead = [&](int i)
    {
        const HxModelBlock* block = m_ModelBlocks[i];
        const std::size_t hash = hashId(block->GetXmlID());
        hashes[i % (2 * Ahead)] = hash;
        __builtin_prefetch(&m_IdSlots[hash & m_SlotMask]);
        __builtin_prefetch(&m_AddressSlots[AddressSlotOf(block)]);
    };
    for (int i = 0; i < std::min(Ahead, m_BlockCount); ++i)
        hashAhead(i);
    for (int i = 0; i < m_BlockCount; ++i)
    {
        if (i + 2 * Ahead < m_BlockCount)
        {
            // The id may reach into the block's second line.
            const HxModelBlock* ahead = m_ModelBlocks[i + 2 * Ahead];
            __builtin_prefetch(ahead);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 63);
        }
        if (i + Ahead < m_BlockCount)
            hashAhead(i + Ahead);
        const HxModelBlock* block = m_ModelBlocks[i];
        // Linear probing: the first empty slot from the hashed one on takes the index. A repeated
        // block finds itself and is not entered again.
        if (FindByAddress(block) < 0)
        {
            std::size_t slot = AddressSlotOf(block);
            while (m_AddressSlots[slot] >= 0)
                slot = (slot + 1) & m_SlotMask;
            m_AddressSlots[slot] = i;
        }
        const std::string& id = block->GetXmlID();
        const std::size_t hash = hashes[i % (2 * Ahead)];
        const int first = FindById(id, hash);
        // Leads from each block to the first one with the same id, so that ProducerBlockIndex can
        // go from address to id without hashing.
        m_FirstWithId[i] = first >= 0 ? first : i;
        if (first < 0)
        {
            std::size_t slot = hash & m_SlotMask;
            while (m_IdSlots[slot].index >= 0)
                slot = (slot + 1) & m_SlotMask;
            // The upper half of the hash is kept as a tag, which lets FindById pass over most
            // foreign entries without touching their blocks.
            m_IdSlots[slot] = IdSlot{static_cast<std::uint32_t>(hash >> 32), i};
        }
    }
    // The block rules are not stored: see `RuleSuccessors`. The lists make room for the relations.
    HxKeptArrays<KeptEntry>::Lend(m_Entries, expectedRelations);
    HxKeptArrays<Direct>::Lend(m_Direct, expectedRelations);
    HxKeptArrays<HxVariableRelation>::Lend(m_Relations, expectedRelations);
    m_Entries.reserve(expectedRelations);
    m_Direct.reserve(expectedRelations);
    m_Relations.reserve(expectedRelations);
}

HxModelBlockScheduler::~HxModelBlockScheduler()
{
    // Hands the storage on to later schedulers, the other half of the Lend calls in the
    // constructor.
    HxKeptArrays<HxElementaryModelBlock*>::Return(m_ModelBlocks);
    for (std::vector<std::int32_t>* array : {&m_Counts, &m_Costs, &m_AddressSlots, &m_FirstWithId})
        HxKeptArrays<std::int32_t>::Return(*array);
    HxKeptArrays<NodeRecord>::Return(m_Nodes);
    HxKeptArrays<IdSlot>::Return(m_IdSlots);
    HxKeptArrays<KeptEntry>::Return(m_Entries);
    HxKeptArrays<Direct>::Return(m_Direct);
    HxKeptArrays<HxVariableRelation>::Return(m_Relations);
}

std::size_t HxModelBlockScheduler::AddressSlotOf(const HxModelBlock* block) const
{
    // Objects lie a multiple of their alignment apart: bits from the upper half of a multiplicative
    // hash spread them over the slots.
    const std::uint64_t hash =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(hash >> 32) & m_SlotMask;
}

int HxModelBlockScheduler::FindByAddress(const HxModelBlock* block) const
{
    // Walks from the hashed slot until the block or an empty slot turns up; -1 says that the block
    // is not in the scheduler.
    for (std::size_t slot = AddressSlotOf(block); m_AddressSlots[slot] >= 0; slot = (slot + 1) & m_SlotMask)
    {
        const std::int32_t index = m_AddressSlots[slot];
        if (m_ModelBlocks[index] == block)
            return index;
    }
    return -1;
}

int HxModelBlockScheduler::FindById(const std::string& xmlId, std::size_t hash) const
{
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t slot = hash & m_SlotMask; m_IdSlots[slot].index >= 0; slot = (slot + 1) & m_SlotMask)
    {
        const IdSlot& entry = m_IdSlots[slot];
        // Equal tags do not prove equal ids, so the text is compared as well; the tag merely comes
        // first because it is cheap.
        if (entry.tag == tag && m_ModelBlocks[entry.index]->GetXmlID() == xmlId)
            return entry.index;
    }
    return -1;
}

void HxModelBlockScheduler::PrefetchModelBlockIndex(const HxModelBlock* modelBlock) const
{
    if (!m_AddressSlots.empty())
        __builtin_prefetch(&m_AddressSlots[AddressSlotOf(modelBlock)]);
}

int HxModelBlockScheduler::GetModelBlockIndex(const HxElementaryModelBlock* modelBlock) const
{
    return FindByAddress(modelBlock);
}

int HxModelBlockScheduler::ProducerBlockIndex(const HxPort& port) const
{
    // Relations name their producer by the id of the port's block. Mostly that block is one of the
    // scheduler's, and its address finds the answer without hashing the id.
    const HxModelBlock* owner = &port.GetModelBlock();
    // Two listed blocks with one id both lead to the first of them. A block outside the scheduler
    // still counts if one inside has its id.
    const int index = FindByAddress(owner);
    if (index >= 0)
        return m_FirstWithId[index];
    const std::string& id = owner->GetXmlID();
    return FindById(id, std::hash<std::string>()(id));
}

// Nodes are numbered by phase and then by block: with 4 blocks, block 1 has nodes 1, 5 and 9. An
// unknown block stays -1. Types other than the first two, stateless transitory among them, share
// the transitory node.
int HxModelBlockScheduler::NodeIndex(int blockIndex, HxVarType type) const
{
    if (blockIndex < 0)
        return -1;
    switch (type)
    {
    case Parameter:
        return blockIndex;
    case Accumulating:
        return m_BlockCount + blockIndex;
    default:
        return 2 * m_BlockCount + blockIndex;
    }
}

// The reverse of NodeIndex as far as the phase goes; with 4 blocks, nodes 4 to 7 are accumulating.
// Numbers out of range give -1.
std::int32_t HxModelBlockScheduler::KindOf(int node) const
{
    if (node < 0 || node >= m_NodeCount)
        return -1;
    if (node < m_BlockCount)
        return Parameter;
    if (node < 2 * m_BlockCount)
        return Accumulating;
    return Transitory;
}

HxModelBlockScheduler::Node HxModelBlockScheduler::MakeNode(int node) const
{
    // node % m_BlockCount gives the block: with 4 blocks, node 9 belongs to block 1.
    Node made(m_ModelBlocks[node % m_BlockCount], KindOf(node), m_Costs[node]);
    made.m_Number = node;
    return made;
}

int HxModelBlockScheduler::GetModelBlockIndex(const Node& node) const
{
    // The number in the node saves the lookup, but it is trusted only if phase and block fit this
    // scheduler; otherwise the address decides. With 4 blocks, accumulating node 5 gives 5 - 4 =
    // 1.
    if (node.m_Number >= 0 && node.m_Number < m_NodeCount && KindOf(node.m_Number) == node.m_Kind)
    {
        const int i = node.m_Number - NodeIndex(0, static_cast<HxVarType>(node.m_Kind));
        if (m_ModelBlocks[i] == node.m_ModelBlock)
            return i;
    }
    return GetModelBlockIndex(node.m_ModelBlock);
}

void HxModelBlockScheduler::AddRelation(const HxVariableRelation& relation)
{
    // ClearReasons drops the stored relations from which a later conflict would be explained, so
    // nothing may be added after it.
    if (m_ReasonsCleared)
        throw std::logic_error("Relations cannot be added to a scheduler whose reasons were cleared.");
    const HxOutputPortBase* port = relation.GetOutputPort();
    // Both blocks are looked up in a table that a large model makes larger than the cache: the
    // producer's slot is fetched while the consumer's is looked at.
    PrefetchModelBlockIndex(&port->GetModelBlock());
    if (relation.IsLagged() && port->GetVarType() == StatelessTransitory)
        throw IncompatibleRelationError(
            "Cannot use the lagged value of a stateless transitory variable:\n\n" + relation.AsStr());

    // A relation with a block unknown to this scheduler yields -1 on that side and is left out
    // below without an error.
    const int consumer =
        NodeIndex(GetModelBlockIndex(relation.GetModelBlock()), relation.GetVariable()->GetVarType());
    const int producer = NodeIndex(ProducerBlockIndex(*port), port->GetVarType());
    if (consumer < 0 || producer < 0)
        return;
    if (consumer == producer)
    {
        // A phase that reads its own previous value is ordered by itself; one that needs its own new
        // value before computing it can never run.
        if (relation.IsLagged())
            return;
        throw IncompatibleRelationError(IncompatibleHeader + relation.AsStr() + "\n");
    }

    // A lagged value has to be read before its producer replaces it, so the ordering is turned
    // round. Suppose that, with 4 blocks, accumulating node 4 reads from transitory node 10:
    // normally 10 comes before 4, with a lagged value 4 comes before 10.
    const Entry entry = relation.IsLagged() ? Entry{consumer, producer, relation, nullptr, -1}
                                            : Entry{producer, consumer, relation, nullptr, -1};
    // A refused ordering leaves list and graph as they were, because moves and entries are made
    // only once no circle was found.
    if (!AddOrdering(entry))
        throw IncompatibleRelationError(DescribeIncompatibility());
}

int HxModelBlockScheduler::RuleSuccessors(std::int32_t node, std::int32_t (&nodes)[2]) const
{
    // Entered per block as time lines before accumulating, time lines before transitory,
    // accumulating before transitory.
    if (node < m_BlockCount)
    {
        // Newest rule first, like the entered orderings in their lists. With 4 blocks, node 1
        // gives 9 and then 5.
        nodes[0] = 2 * m_BlockCount + node;
        nodes[1] = m_BlockCount + node;
        return 2;
    }
    if (node < 2 * m_BlockCount)
    {
        nodes[0] = m_BlockCount + node;
        return 1;
    }
    return 0;
}

// The mirror of RuleSuccessors, and the two must change together: with 4 blocks, node 9 gives 5
// and 1.
int HxModelBlockScheduler::RulePredecessors(std::int32_t node, std::int32_t (&nodes)[2]) const
{
    if (node < m_BlockCount)
        return 0;
    if (node < 2 * m_BlockCount)
    {
        nodes[0] = node - m_BlockCount;
        return 1;
    }
    nodes[0] = node - m_BlockCount;
    nodes[1] = node - 2 * m_BlockCount;
    return 2;
}

// Looks only at orderings that lead straight from one node to the other: -1 if there is none, 1 if
// it was entered although it already followed from others, 0 if it did not. A block rule is always
// 0.
int HxModelBlockScheduler::DirectState(int from, int to) const
{
    std::int32_t rules[2];
    const int count = RulePredecessors(to, rules);
    for (int r = 0; r < count; ++r)
    {
        if (rules[r] == from)
            return 0;
    }
    for (std::int32_t e = m_Nodes[to].firstBefore; e >= 0; e = m_Direct[e].nextBefore)
    {
        if (m_Direct[e].from == from)
            return m_Direct[e].implied ? 1 : 0;
    }
    return -1;
}

std::uint8_t HxModelBlockScheduler::GetOrdering(int from, int to) const
{
    if (!Reaches(from, to))
        return 0;
    // Implied: the ordering followed from others before it was entered, or was never entered.
    const int direct = DirectState(from, to);
    // The results are 0 for no ordering, 1 for a direct one, 2 for one that follows only through
    // other nodes, and 3 for one that is both. Time lines before transitory within a block stays
    // 1, although it also follows through the accumulating node.
    if (direct < 0)
        return 2;
    return direct > 0 ? 3 : 1;
}

std::uint32_t HxModelBlockScheduler::NextStamp() const
{
    // A fresh stamp makes all earlier marks void without clearing them. Only when the counter
    // wraps round to 0 are the marks reset, as old ones could then match again; 0 itself means
    // never visited.
    if (++m_Stamp == 0)
    {
        for (NodeRecord& node : m_Nodes)
            node.visited = 0;
        m_Stamp = 1;
    }
    return m_Stamp;
}

bool HxModelBlockScheduler::Reaches(int from, int to) const
{
    // Every node on a path from `from` to `to` lies between the two in the list.
    if (from == to || m_Nodes[from].label > m_Nodes[to].label)
        return false;
    const std::uint64_t bound = m_Nodes[to].label;
    const std::uint32_t stamp = NextStamp();
    // m_Pending and the visited marks are shared between calls, so two searches on one scheduler
    // must not overlap, although the method is const.
    m_Pending.assign(1, from);
    m_Nodes[from].visited = stamp;
    while (!m_Pending.empty())
    {
        const std::int32_t a = m_Pending.back();
        m_Pending.pop_back();
        const auto visit = [&](std::int32_t b)
        {
            if (b == to)
                return true;
            // Labels grow along each ordering, so a node at or above the bound cannot lead to the
            // target and is not followed.
            if (m_Nodes[b].label < bound && m_Nodes[b].visited != stamp)
            {
                m_Nodes[b].visited = stamp;
                m_Pending.push_back(b);
            }
            return false;
        };
        for (std::int32_t e = m_Nodes[a].firstAfter; e >= 0; e = m_Direct[e].nextAfter)
        {
            if (visit(m_Direct[e].to))
                return true;
        }
        std::int32_t rules[2];
        const int count = RuleSuccessors(a, rules);
        for (int r = 0; r < count; ++r)
        {
            if (visit(rules[r]))
                return true;
        }
    }
    return false;
}

void HxModelBlockScheduler::Relabel(std::int32_t anchor)
{
    // The smallest run of nodes around the anchor whose label range leaves room for the square of
    // their count gets evenly spread labels: a run twice as long is needed only after many moves
    // into it.
    const std::uint64_t top = std::uint64_t(1) << 63;
    std::int32_t first = anchor;
    std::int32_t last = anchor;
    std::uint64_t count = 1;
    for (;;)
    {
        // The ends of the list have no neighbour to set a limit: 0 and 2^63 take its place.
        const std::uint64_t low = m_Nodes[first].previous >= 0 ? m_Nodes[m_Nodes[first].previous].label : 0;
        const std::uint64_t high = m_Nodes[last].next >= 0 ? m_Nodes[m_Nodes[last].next].label : top;
        const bool whole = m_Nodes[first].previous < 0 && m_Nodes[last].next < 0;
        // A single node needs a gap above 4 * 2 * 2 = 16. With labels 100 and 117 around it the
        // gap is 17, the step 17 / 2 = 8 and the new label 108. Runs of 2^20 nodes or more no
        // longer pass this test and grow until they cover the whole list, which is accepted in any
        // case.
        if (whole || (count < (std::uint64_t(1) << 20) && high - low > 4 * (count + 1) * (count + 1)))
        {
            const std::uint64_t step = (high - low) / (count + 1);
            std::uint64_t label = low;
            for (std::int32_t node = first;; node = m_Nodes[node].next)
            {
                label += step;
                m_Nodes[node].label = label;
                if (node == last)
                    break;
            }
            return;
        }
        // The run grows by one node on each side that has one left, and the gap is measured again.
        if (m_Nodes[first].previous >= 0)
        {
            first = m_Nodes[first].previous;
            ++count;
        }
        if (m_Nodes[last].next >= 0)
        {
            last = m_Nodes[last].next;
            ++count;
        }
    }
}

// Puts the node right behind the anchor, or at the head of the list for anchor -1. Moving it can
// break the label rule for its orderings; the caller sees to it that the new place fits them.
void HxModelBlockScheduler::MoveAfter(std::int32_t node, std::int32_t anchor)
{
    // A node already in its place keeps its label.
    if (node == anchor || (anchor >= 0 ? m_Nodes[anchor].next : m_First) == node)
        return;
    // Out of the list.
    if (m_Nodes[node].previous >= 0)
        m_Nodes[m_Nodes[node].previous].next = m_Nodes[node].next;
    else
        m_First = m_Nodes[node].next;
    if (m_Nodes[node].next >= 0)
        m_Nodes[m_Nodes[node].next].previous = m_Nodes[node].previous;
    // In after the anchor, with a label between its neighbours'.
    const std::int32_t next = anchor >= 0 ? m_Nodes[anchor].next : m_First;
    m_Nodes[node].previous = anchor;
    m_Nodes[node].next = next;
    if (anchor >= 0)
        m_Nodes[anchor].next = node;
    else
        m_First = node;
    if (next >= 0)
        m_Nodes[next].previous = node;
    const auto low = [&]
    {
        return anchor >= 0 ? m_Nodes[anchor].label : 0;
    };
    const auto high = [&]
    {
        return next >= 0 ? m_Nodes[next].label : std::uint64_t(1) << 63;
    };
    // Two labels less than 2 apart have no whole number between them. Relabel starts from the node
    // itself, so its outdated label is replaced and not read. Otherwise the middle is taken:
    // between 10 and 20 the node gets 15.
    if (high() - low() < 2)
        Relabel(node);
    else
        m_Nodes[node].label = low() + (high() - low()) / 2;
}

// Mends the list for an ordering whose first node lies behind its second, or returns false, with
// the list unchanged, if the ordering would close a circle. Say the list is A B C D, B comes
// before C, and D is now to come before B. The backward search has nothing to add to D and ends
// first, so D moves in front of B: A D B C.
bool HxModelBlockScheduler::OrderAgainstList(int from, int to)
{
    // Forwards from `to` and backwards from `from` among the nodes between them, a node each in
    // turn; a circle shows when either search finds the other's start or a node the other found.
    const std::uint64_t lower = m_Nodes[to].label;
    const std::uint64_t upper = m_Nodes[from].label;
    // Both stamps are drawn before any node is marked, since a wrap inside NextStamp clears all
    // marks.
    const std::uint32_t forward = NextStamp();
    const std::uint32_t backward = NextStamp();
    std::vector<std::int32_t>& after = m_After;
    std::vector<std::int32_t>& before = m_Before;
    after.assign(1, to);
    before.assign(1, from);
    m_Nodes[to].visited = forward;
    m_Nodes[from].visited = backward;
    std::size_t nextAfter = 0;
    std::size_t nextBefore = 0;
    const auto byLabel = [this](std::int32_t a, std::int32_t b)
    {
        return m_Nodes[a].label < m_Nodes[b].label;
    };
    for (;;)
    {
        if (nextAfter == after.size())
        {
            // Nothing after `to` lies before `from`: those nodes follow `from`, in their order.
            std::sort(after.begin(), after.end(), byLabel);
            std::int32_t anchor = from;
            for (std::int32_t node : after)
            {
                // Each node becomes the anchor of the next one, so the group ends up behind the
                // start in sorted order.
                MoveAfter(node, anchor);
                anchor = node;
            }
            return true;
        }
        if (nextBefore == before.size())
        {
            // The nodes up to `from` go right before `to`, in their order.
            std::sort(before.begin(), before.end(), byLabel);
            // The place right before the target is read anew for each node, so that later nodes
            // come behind earlier ones.
            for (std::int32_t node : before)
                MoveAfter(node, m_Nodes[to].previous);
            return true;
        }
        // Each side's found nodes are searched on in the order found, their orderings newest
        // first, the block rules last.
        const auto forwardTo = [&](std::int32_t b)
        {
            // The node is known to precede the start of the backward search and has now been
            // reached from the target: together with the new ordering that is a circle.
            if (m_Nodes[b].visited == backward)
                return false;
            // Nodes outside the stretch between the two labels already lie on the right side and
            // need no move, so the search stops at them.
            if (m_Nodes[b].label < upper && m_Nodes[b].visited != forward)
            {
                m_Nodes[b].visited = forward;
                after.push_back(b);
            }
            return true;
        };
        const auto backwardTo = [&](std::int32_t a)
        {
            if (m_Nodes[a].visited == forward)
                return false;
            if (m_Nodes[a].label > lower && m_Nodes[a].visited != backward)
            {
                m_Nodes[a].visited = backward;
                before.push_back(a);
            }
            return true;
        };
        std::int32_t rules[2];
        // Taking turns bounds the work by the smaller search: as soon as one side has nothing
        // left, its nodes alone are moved.
        const std::int32_t a = after[nextAfter++];
        for (std::int32_t e = m_Nodes[a].firstAfter; e >= 0; e = m_Direct[e].nextAfter)
        {
            if (!forwardTo(m_Direct[e].to))
                return false;
        }
        for (int r = 0, count = RuleSuccessors(a, rules); r < count; ++r)
        {
            if (!forwardTo(rules[r]))
                return false;
        }
        const std::int32_t b = before[nextBefore++];
        for (std::int32_t e = m_Nodes[b].firstBefore; e >= 0; e = m_Direct[e].nextBefore)
        {
            if (!backwardTo(m_Direct[e].from))
                return false;
        }
        for (int r = 0, count = RulePredecessors(b, rules); r < count; ++r)
        {
            if (!backwardTo(rules[r]))
                return false;
        }
    }
}

bool HxModelBlockScheduler::AddOrdering(const Entry& entry)
{
    const int from = entry.from;
    const int to = entry.to;
    // An ordering is entered once, however many relations ask for it. PrepareAll and NodeDone
    // count direct orderings and rely on that.
    if (DirectState(from, to) >= 0)
        return true;
    // An ordering that agrees with the list closes no circle; one against it is not implied.
    const bool against = m_Nodes[from].label > m_Nodes[to].label;
    if (against && !OrderAgainstList(from, to))
    {
        // Kept for DescribeIncompatibility, which starts its explanation from this entry.
        m_Rejected.reset(new Entry(entry));
        return false;
    }
    m_AdjacencyDirty = true;
    if (!m_ReasonsCleared)
    {
        // m_Entries and m_Relations run in parallel: Expand reads both with the same index.
        m_Entries.push_back({from, to});
        m_Relations.push_back(entry.relation);
    }
    // Reaches runs before the entry is made; afterwards the new ordering would be found as its own
    // proof.
    EnterDirect(from, to, !against && Reaches(from, to));
    return true;
}

void HxModelBlockScheduler::EnterDirect(std::int32_t from, std::int32_t to, bool implied)
{
    const auto e = static_cast<std::int32_t>(m_Direct.size());
    // Each entry sits in two lists at once, the predecessors of one node and the successors of the
    // other, and becomes the head of both. The links are indices, so they survive when the vector
    // grows.
    m_Direct.push_back(Direct{from, to, m_Nodes[to].firstBefore, m_Nodes[from].firstAfter, implied});
    m_Nodes[to].firstBefore = e;
    m_Nodes[from].firstAfter = e;
}

std::string HxModelBlockScheduler::DescribeIncompatibility() const
{
    std::string text = IncompatibleHeader;
    if (!m_Rejected)
        return text;
    std::vector<Entry> expanded;
    // The rejected ordering closes a circle with the path that already leads back from its second
    // node to its first; that path is what needs explaining.
    CollectReasons(m_Rejected->to, m_Rejected->from, expanded);
    // Pointers into expanded are taken only now that it no longer grows.
    std::vector<const Entry*> reasons(1, m_Rejected.get());
    for (const Entry& entry : expanded)
        reasons.push_back(&entry);
    for (const Entry* reason : reasons)
    {
        if (reason->ruleBlock == nullptr)
        {
            text += reason->relation.AsStr() + "\n";
        }
        else
        {
            text += reason->ruleBlock->GetXmlID();
            if (reason->ruleIndex >= 0 && reason->ruleIndex <= 2)
                text += std::string(RuleTexts[reason->ruleIndex]) + "\n";
        }
    }
    return text;
}

// Numbers the block rules and the stored entries as one sequence, three rules per block and then
// the entries. With 4 blocks, position 7 is block 2, rule 1: node 2 before node 10. Position 12 is
// the first stored entry. The rule numbers must match the order of RuleTexts.
HxModelBlockScheduler::Entry HxModelBlockScheduler::Expand(std::size_t position) const
{
    const std::size_t rules = 3 * static_cast<std::size_t>(m_BlockCount);
    if (position >= rules)
    {
        const KeptEntry& kept = m_Entries[position - rules];
        return Entry{kept.from, kept.to, m_Relations[position - rules], nullptr, -1};
    }
    const auto block = static_cast<std::int32_t>(position / 3);
    const int rule = static_cast<int>(position % 3);
    const std::int32_t from = rule == 2 ? m_BlockCount + block : block;
    const std::int32_t to = rule == 0 ? m_BlockCount + block : 2 * m_BlockCount + block;
    return Entry{from, to, HxVariableRelation(), m_ModelBlocks[block], rule};
}

void HxModelBlockScheduler::CollectReasons(std::int32_t from, std::int32_t to,
                                           std::vector<Entry>& reasons) const
{
    // The entry that first made `from` come before `to` is the one whose position is the least,
    // over all paths of entered orderings, of the latest entry on the path: a widest-path search
    // from `from` with positions as weights. Only the failure case pays for it.
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    const std::size_t entries = 3 * static_cast<std::size_t>(m_BlockCount) + m_Entries.size();
    if (from == to || entries == 0)
        return;
    // The whole graph is built anew with each entry's position on its edge; the recursive calls
    // below do the same.
    std::vector<std::vector<std::pair<std::size_t, std::int32_t>>> out(m_NodeCount);
    for (std::size_t e = 0; e < entries; ++e)
    {
        const Entry entry = Expand(e);
        out[entry.from].emplace_back(e, entry.to);
    }
    std::vector<std::size_t> latest(m_NodeCount, none);
    using Item = std::pair<std::size_t, std::int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    latest[from] = 0;
    queue.emplace(0, from);
    while (!queue.empty())
    {
        const Item item = queue.top();
        queue.pop();
        // A better weight was found after this item was queued, so a newer item stands for the
        // node.
        if (item.first != latest[item.second])
            continue;
        // Items leave the queue in order of weight, so the weight of the target is final here.
        if (item.second == to)
            break;
        for (const auto& [e, next] : out[item.second])
        {
            // A path weighs as much as its latest entry. If a direct entry is at position 20 and a
            // detour uses 13 and 15, the detour weighs 15 and wins: the ordering held before entry
            // 20 came.
            const std::size_t weight = std::max(item.first, e);
            if (latest[next] == none || weight < latest[next])
            {
                latest[next] = weight;
                queue.emplace(weight, next);
            }
        }
    }
    if (latest[to] == none)
        return;
    // The weight of the target is itself a position and names the deciding entry. In the example
    // that is 15, and the first recursive call then finds 13.
    const Entry entry = Expand(latest[to]);
    reasons.push_back(entry);
    // Both parts were in place before the entry: each takes an earlier one, so this ends.
    CollectReasons(from, entry.from, reasons);
    CollectReasons(entry.to, to, reasons);
}

void HxModelBlockScheduler::ReserveRelations(std::size_t count)
{
    if (m_ReasonsCleared)
        return;
    // Room for at least twice the entries so far, so that many small reservations stay linear.
    if (m_Entries.capacity() - m_Entries.size() < count)
        m_Entries.reserve(std::max(m_Entries.size() + count, 2 * m_Entries.size()));
    if (m_Direct.capacity() - m_Direct.size() < count)
        m_Direct.reserve(std::max(m_Direct.size() + count, 2 * m_Direct.size()));
    if (m_Relations.capacity() - m_Relations.size() < count)
        m_Relations.reserve(std::max(m_Relations.size() + count, 2 * m_Relations.size()));
}

void HxModelBlockScheduler::ClearReasons()
{
    // The orderings stay in m_Direct and the node lists, so passes still work; what goes is the
    // material for explanations.
    m_ReasonsCleared = true;
    m_Entries.clear();
    // Offers the storage for reuse; shrink_to_fit then asks the vector to give up what it may
    // still hold.
    HxKeptArrays<KeptEntry>::Return(m_Entries);
    m_Entries.shrink_to_fit();
    m_Relations.clear();
    HxKeptArrays<HxVariableRelation>::Return(m_Relations);
    m_Relations.shrink_to_fit();
    m_Rejected.reset();
}

void HxModelBlockScheduler::RebuildAdjacency()
{
    m_Successors.assign(m_NodeCount, std::vector<std::int32_t>());
    m_Predecessors.assign(m_NodeCount, std::vector<std::int32_t>());
    // Both lists in ascending node order.
    for (int b = 0; b < m_NodeCount; ++b)
    {
        // The linked lists are copied into plain vectors together with the block rules, so that
        // the passes need not treat rules apart.
        for (std::int32_t e = m_Nodes[b].firstBefore; e >= 0; e = m_Direct[e].nextBefore)
            m_Predecessors[b].push_back(m_Direct[e].from);
        std::int32_t rules[2];
        for (int r = 0, count = RulePredecessors(b, rules); r < count; ++r)
            m_Predecessors[b].push_back(rules[r]);
        std::sort(m_Predecessors[b].begin(), m_Predecessors[b].end());
        // Because b only goes up, each successor list comes out sorted without a sort of its own.
        for (std::int32_t a : m_Predecessors[b])
            m_Successors[a].push_back(b);
    }
    m_AdjacencyDirty = false;
}

void HxModelBlockScheduler::StartPass()
{
    // Orderings must be complete before a pass begins: the counts of a pass already prepared are
    // not made anew when another one is added.
    if (m_AdjacencyDirty)
        RebuildAdjacency();
    // -1 means that a node has no part in the pass; from 0 on, the number says how many direct
    // predecessors it still waits for.
    std::fill(m_Counts.begin(), m_Counts.end(), -1);
    std::fill(m_Ready.begin(), m_Ready.end(), 0);
    m_ReadyHint = 0;
    m_Active = 0;
}

void HxModelBlockScheduler::MarkReady(int node)
{
    const std::size_t word = static_cast<std::size_t>(node) / 64;
    // One bit per node: node 67 is bit 3 of word 1.
    m_Ready[word] |= std::uint64_t(1) << (node % 64);
    // The hint must not lie beyond the first word with a bit set, or GetNextReadyNode would pass
    // over this node.
    if (word < m_ReadyHint)
        m_ReadyHint = word;
}

// Makes a pass over all nodes, each waiting for all its direct predecessors. At the end those
// without any are ready.
void HxModelBlockScheduler::PrepareAll()
{
    StartPass();
    std::fill(m_Counts.begin(), m_Counts.end(), 0);
    for (int a = 0; a < m_NodeCount; ++a)
    {
        for (std::int32_t b : m_Successors[a])
            ++m_Counts[b];
    }
    m_Active = m_NodeCount;
    for (int node = 0; node < m_NodeCount; ++node)
    {
        if (m_Counts[node] == 0)
            MarkReady(node);
    }
}

// Makes a pass over the three phases of the given blocks only. Blocks unknown to the scheduler are
// ignored.
void HxModelBlockScheduler::PrepareStep(const std::vector<HxElementaryModelBlock*>& modelBlocks)
{
    StartPass();
    std::vector<std::int32_t> nodes;
    nodes.reserve(3 * modelBlocks.size());
    for (HxElementaryModelBlock* modelBlock : modelBlocks)
    {
        const int i = GetModelBlockIndex(modelBlock);
        // A count already at 0 shows a block listed twice; it is taken once, or its orderings
        // would be counted double.
        if (i < 0 || m_Counts[i] >= 0)
            continue;
        for (int node : {i, m_BlockCount + i, 2 * m_BlockCount + i})
        {
            m_Counts[node] = 0;
            nodes.push_back(node);
        }
    }
    for (std::int32_t a : nodes)
    {
        // All members of the pass have a count of 0 or more by now, which is why this is a loop of
        // its own. Predecessors outside the pass are not waited for, as nobody would report them
        // done.
        for (std::int32_t b : m_Successors[a])
        {
            if (m_Counts[b] >= 0)
                ++m_Counts[b];
        }
    }
    m_Active = static_cast<int>(nodes.size());
    for (std::int32_t node : nodes)
    {
        if (m_Counts[node] == 0)
            MarkReady(node);
    }
}

// Adds a node and the candidates reachable from it by way of candidates to the pass. A node
// already in the pass has had its successors counted, so it is left alone.
void HxModelBlockScheduler::MarkReachable(int node, const std::vector<char>& candidates)
{
    if (m_Counts[node] >= 0)
        return;
    m_Counts[node] = 0;
    ++m_Active;
    // Depth first without recursion: every reached node adds one to each candidate it precedes
    // directly, whatever the order in which they are reached.
    std::vector<std::int32_t> pending(1, node);
    while (!pending.empty())
    {
        const std::int32_t x = pending.back();
        pending.pop_back();
        for (std::int32_t c : m_Successors[x])
        {
            // A node that is no candidate ends the path: what lies behind it is reached only if
            // another path leads there.
            if (!candidates[c])
                continue;
            if (m_Counts[c] < 0)
            {
                m_Counts[c] = 0;
                ++m_Active;
                pending.push_back(c);
            }
            // Each reached node is taken from the stack once, so each ordering between nodes of
            // the pass adds exactly one.
            ++m_Counts[c];
        }
    }
}

// Makes a pass for changed blocks: their time lines are updated, then the transitory variables of
// those listed blocks that depend on them. Accumulating phases are never part of it.
void HxModelBlockScheduler::PrepareUpdate(const std::vector<HxElementaryModelBlock*>& changed,
                                          const std::vector<HxElementaryModelBlock*>& listed)
{
    StartPass();
    std::vector<char> candidates(m_NodeCount, 0);
    for (HxElementaryModelBlock* modelBlock : listed)
    {
        const int i = GetModelBlockIndex(modelBlock);
        if (i >= 0)
            candidates[2 * m_BlockCount + i] = 1;
    }
    for (HxElementaryModelBlock* modelBlock : changed)
    {
        const int i = GetModelBlockIndex(modelBlock);
        // A block's index is also the number of its time line node, where the search starts.
        if (i >= 0)
            MarkReachable(i, candidates);
    }
    // Ready nodes are marked only after all searches, because a later changed block can still add
    // to a count.
    for (int node = 0; node < m_NodeCount; ++node)
    {
        if (m_Counts[node] == 0)
            MarkReady(node);
    }
}

// Takes the ready node with the lowest number, so time lines come before accumulating and
// accumulating before transitory phases. A node without a block means that nothing is ready now;
// others may still wait for a NodeDone.
HxModelBlockScheduler::Node HxModelBlockScheduler::GetNextReadyNode()
{
    for (std::size_t word = m_ReadyHint; word < m_Ready.size(); ++word)
    {
        if (m_Ready[word] == 0)
            continue;
        m_ReadyHint = word;
        const int node = static_cast<int>(word * 64) + LowestBit(m_Ready[word]);
        // Clears the lowest set bit: binary 1100 becomes 1000.
        m_Ready[word] &= m_Ready[word] - 1;
        // Handed out, the node no longer belongs to the waiting ones; m_Active counts those not
        // handed out yet.
        m_Counts[node] = -1;
        --m_Active;
        return MakeNode(node);
    }
    // Nothing is set in any word, so the next call need not search until MarkReady lowers the
    // hint.
    m_ReadyHint = m_Ready.size();
    return Node();
}

// Empties the ready set at once. The nodes returned have no unfinished predecessor in the pass, so
// none of them waits for another.
std::vector<HxModelBlockScheduler::Node> HxModelBlockScheduler::TakeReadyNodes()
{
    std::vector<Node> nodes;
    for (Node node = GetNextReadyNode(); node.m_ModelBlock != nullptr; node = GetNextReadyNode())
        nodes.push_back(node);
    return nodes;
}

// Reports a computed node: its successors wait for one node less, and the cost estimates learn
// from m_Cost. Without this call the successors would not become ready. An estimate of 10 and a
// new cost of 6 give 10 / 2 + 6 = 11, and each direct predecessor gains 6.
void HxModelBlockScheduler::NodeDone(const Node& node)
{
    const int i = GetModelBlockIndex(node);
    // Nodes of an unknown block or without a proper phase are ignored; NodeIndex would give no
    // usable place for them.
    if (i < 0 || node.m_Kind < Transitory || node.m_Kind > Parameter)
        return;
    if (m_AdjacencyDirty)
        RebuildAdjacency();
    const int p = NodeIndex(i, static_cast<HxVarType>(node.m_Kind));

    // Costs are estimates that may wrap; they are added as unsigned numbers.
    m_Costs[p] = static_cast<std::int32_t>((static_cast<std::uint32_t>(m_Costs[p]) >> 1) +
                                           static_cast<std::uint32_t>(node.m_Cost));
    for (std::int32_t k : m_Successors[p])
    {
        // The value before the decrement decides: 1 means that this was the last node waited for.
        // Nodes outside the pass are below 0 and merely go further down, which still reads as
        // outside.
        const std::int32_t count = m_Counts[k]--;
        if (count == 1)
        {
            MarkReady(k);
        }
        else if (count == 0)
        {
            // The successor was ready already and so did not wait for this node. Its count falls
            // to -1, so its ready bit and its share in m_Active go too.
            m_Ready[k / 64] &= ~(std::uint64_t(1) << (k % 64));
            --m_Active;
        }
    }
    if (node.m_Cost != 0)
    {
        // The cost also goes to the direct predecessors, so that a node's estimate reflects the
        // work that waits behind it.
        for (std::int32_t k : m_Predecessors[p])
            m_Costs[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_Costs[k]) +
                                                   static_cast<std::uint32_t>(node.m_Cost));
    }
}

// Raises the estimates of the node and its direct predecessors without halving the old value and
// without touching the counts, so it does not replace NodeDone.
void HxModelBlockScheduler::AddCost(const Node& node, std::int32_t cost)
{
    const int i = GetModelBlockIndex(node);
    if (i < 0 || node.m_Kind < Transitory || node.m_Kind > Parameter || cost == 0)
        return;
    if (m_AdjacencyDirty)
        RebuildAdjacency();
    const int p = NodeIndex(i, static_cast<HxVarType>(node.m_Kind));
    const auto add = [cost](std::int32_t& estimate)
    {
        // Unsigned addition wraps, where a signed overflow would be undefined.
        estimate = static_cast<std::int32_t>(static_cast<std::uint32_t>(estimate) + static_cast<std::uint32_t>(cost));
    };
    add(m_Costs[p]);
    for (std::int32_t k : m_Predecessors[p])
        add(m_Costs[k]);
}
