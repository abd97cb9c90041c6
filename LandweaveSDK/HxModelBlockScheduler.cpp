#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxVarBase.h"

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
    return __builtin_ctzll(word);
}
} // namespace

// Node

HxModelBlockScheduler::Node::Node() : m_ModelBlock(nullptr), m_Kind(-1), m_Cost(0) {}

HxModelBlockScheduler::Node::Node(HxElementaryModelBlock* modelBlock, std::int32_t kind, std::int32_t cost)
    : m_ModelBlock(modelBlock), m_Kind(kind), m_Cost(cost)
{
}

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

HxModelBlockScheduler::HxModelBlockScheduler(const std::vector<HxElementaryModelBlock*>& modelBlocks)
    : m_ModelBlocks(modelBlocks), m_BlockCount(static_cast<int>(modelBlocks.size())),
      m_NodeCount(3 * m_BlockCount), m_Words((static_cast<std::size_t>(m_NodeCount) + 63) / 64),
      m_Reach(m_Words * m_NodeCount, 0), m_Counts(m_NodeCount, -1), m_Costs(m_NodeCount, 0),
      m_ReasonsCleared(false), m_DirectBefore(m_NodeCount), m_Visited(m_NodeCount, 0), m_Stamp(0),
      m_AdjacencyDirty(true), m_Ready(m_Words, 0), m_ReadyHint(0), m_Active(0)
{
    for (int i = 0; i < m_BlockCount; ++i)
    {
        m_BlockIndex.emplace(m_ModelBlocks[i], i);
        m_BlockIndexById.emplace(m_ModelBlocks[i]->GetXmlID(), i);
    }
    m_Entries.reserve(3 * static_cast<std::size_t>(m_BlockCount));
    const HxVariableRelation none;
    for (int i = 0; i < m_BlockCount; ++i)
    {
        const int rules[3][2] = {
            {i, m_BlockCount + i}, {i, 2 * m_BlockCount + i}, {m_BlockCount + i, 2 * m_BlockCount + i}};
        for (int rule = 0; rule < 3; ++rule)
            AddOrdering(Entry{rules[rule][0], rules[rule][1], none, m_ModelBlocks[i], rule});
    }
}

HxModelBlockScheduler::~HxModelBlockScheduler() = default;

int HxModelBlockScheduler::GetModelBlockIndex(const HxElementaryModelBlock* modelBlock) const
{
    const auto found = m_BlockIndex.find(modelBlock);
    return found == m_BlockIndex.end() ? -1 : found->second;
}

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
    Node made(m_ModelBlocks[node % m_BlockCount], KindOf(node), m_Costs[node]);
    made.m_Number = node;
    return made;
}

int HxModelBlockScheduler::GetModelBlockIndex(const Node& node) const
{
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
    if (m_ReasonsCleared)
        throw std::logic_error("Relations cannot be added to a scheduler whose reasons were cleared.");
    const HxOutputPortBase* port = relation.GetOutputPort();
    if (relation.IsLagged() && port->GetVarType() == StatelessTransitory)
        throw IncompatibleRelationError(
            "Cannot use the lagged value of a stateless transitory variable:\n\n" + relation.AsStr());

    const int consumer =
        NodeIndex(GetModelBlockIndex(relation.GetModelBlock()), relation.GetVariable()->GetVarType());
    const auto producerBlock = m_BlockIndexById.find(port->GetModelBlockName());
    const int producer =
        producerBlock == m_BlockIndexById.end() ? -1 : NodeIndex(producerBlock->second, port->GetVarType());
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

    const Entry entry = relation.IsLagged() ? Entry{consumer, producer, relation, nullptr, -1}
                                            : Entry{producer, consumer, relation, nullptr, -1};
    if (!AddOrdering(entry))
        throw IncompatibleRelationError(DescribeIncompatibility());
}

const std::pair<std::int32_t, bool>* HxModelBlockScheduler::FindDirect(int from, int to) const
{
    for (const auto& before : m_DirectBefore[to])
    {
        if (before.first == from)
            return &before;
    }
    return nullptr;
}

std::uint8_t HxModelBlockScheduler::GetOrdering(int from, int to) const
{
    if (!Reaches(from, to))
        return 0;
    // Implied: the ordering followed from others before it was entered, or was never entered.
    const std::pair<std::int32_t, bool>* direct = FindDirect(from, to);
    if (direct == nullptr)
        return 2;
    return direct->second ? 3 : 1;
}

bool HxModelBlockScheduler::AddOrdering(const Entry& entry)
{
    const int from = entry.from;
    const int to = entry.to;
    if (FindDirect(from, to) != nullptr)
        return true;
    if (Reaches(to, from))
    {
        m_Rejected.reset(new Entry(entry));
        return false;
    }
    m_AdjacencyDirty = true;
    if (!m_ReasonsCleared)
        m_Entries.push_back(entry);
    if (Reaches(from, to))
    {
        m_DirectBefore[to].emplace_back(from, true);
        return true;
    }

    // Everything up to `from` now comes before `to` and everything after it. The nodes up to `from`
    // are found backwards through the direct orderings; none of them can be after `to` (that would
    // be a circle), so the row of `to` does not change on the way.
    std::vector<std::uint64_t> after(m_Reach.begin() + static_cast<std::ptrdiff_t>(to * m_Words),
                                     m_Reach.begin() + static_cast<std::ptrdiff_t>((to + 1) * m_Words));
    after[static_cast<std::size_t>(to) / 64] |= std::uint64_t(1) << (to % 64);
    std::size_t first = 0;
    while (after[first] == 0)
        ++first;
    std::size_t last = m_Words;
    while (after[last - 1] == 0)
        --last;
    ++m_Stamp;
    std::vector<std::int32_t> pending(1, from);
    m_Visited[from] = m_Stamp;
    while (!pending.empty())
    {
        const std::int32_t a = pending.back();
        pending.pop_back();
        std::uint64_t* reach = &m_Reach[static_cast<std::size_t>(a) * m_Words];
        for (std::size_t w = first; w < last; ++w)
            reach[w] |= after[w];
        for (const auto& before : m_DirectBefore[a])
        {
            if (m_Visited[before.first] != m_Stamp)
            {
                m_Visited[before.first] = m_Stamp;
                pending.push_back(before.first);
            }
        }
    }
    m_DirectBefore[to].emplace_back(from, false);
    return true;
}

std::string HxModelBlockScheduler::DescribeIncompatibility() const
{
    std::string text = IncompatibleHeader;
    if (!m_Rejected)
        return text;
    std::vector<const Entry*> reasons(1, m_Rejected.get());
    CollectReasons(m_Rejected->to, m_Rejected->from, reasons);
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

void HxModelBlockScheduler::CollectReasons(std::int32_t from, std::int32_t to,
                                           std::vector<const Entry*>& reasons) const
{
    // The entry that first made `from` come before `to` is the one whose position is the least,
    // over all paths of entered orderings, of the latest entry on the path: a widest-path search
    // from `from` with positions as weights. Only the failure case pays for it.
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    if (from == to || m_Entries.empty())
        return;
    std::vector<std::vector<std::size_t>> out(m_NodeCount);
    for (std::size_t e = 0; e < m_Entries.size(); ++e)
        out[m_Entries[e].from].push_back(e);
    std::vector<std::size_t> latest(m_NodeCount, none);
    using Item = std::pair<std::size_t, std::int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    latest[from] = 0;
    queue.emplace(0, from);
    while (!queue.empty())
    {
        const Item item = queue.top();
        queue.pop();
        if (item.first != latest[item.second])
            continue;
        if (item.second == to)
            break;
        for (std::size_t e : out[item.second])
        {
            const std::size_t weight = std::max(item.first, e);
            const std::int32_t next = m_Entries[e].to;
            if (latest[next] == none || weight < latest[next])
            {
                latest[next] = weight;
                queue.emplace(weight, next);
            }
        }
    }
    if (latest[to] == none)
        return;
    const Entry& entry = m_Entries[latest[to]];
    reasons.push_back(&entry);
    // Both parts were in place before the entry: each takes an earlier one, so this ends.
    CollectReasons(from, entry.from, reasons);
    CollectReasons(entry.to, to, reasons);
}

void HxModelBlockScheduler::ClearReasons()
{
    m_ReasonsCleared = true;
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_Rejected.reset();
}

void HxModelBlockScheduler::RebuildAdjacency()
{
    m_Successors.assign(m_NodeCount, std::vector<std::int32_t>());
    m_Predecessors.assign(m_NodeCount, std::vector<std::int32_t>());
    // Both lists in ascending node order.
    for (int b = 0; b < m_NodeCount; ++b)
    {
        for (const auto& before : m_DirectBefore[b])
            m_Predecessors[b].push_back(before.first);
        std::sort(m_Predecessors[b].begin(), m_Predecessors[b].end());
        for (std::int32_t a : m_Predecessors[b])
            m_Successors[a].push_back(b);
    }
    m_AdjacencyDirty = false;
}

void HxModelBlockScheduler::StartPass()
{
    if (m_AdjacencyDirty)
        RebuildAdjacency();
    std::fill(m_Counts.begin(), m_Counts.end(), -1);
    std::fill(m_Ready.begin(), m_Ready.end(), 0);
    m_ReadyHint = 0;
    m_Active = 0;
}

void HxModelBlockScheduler::MarkReady(int node)
{
    const std::size_t word = static_cast<std::size_t>(node) / 64;
    m_Ready[word] |= std::uint64_t(1) << (node % 64);
    if (word < m_ReadyHint)
        m_ReadyHint = word;
}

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

void HxModelBlockScheduler::PrepareStep(const std::vector<HxElementaryModelBlock*>& modelBlocks)
{
    StartPass();
    std::vector<std::int32_t> nodes;
    nodes.reserve(3 * modelBlocks.size());
    for (HxElementaryModelBlock* modelBlock : modelBlocks)
    {
        const int i = GetModelBlockIndex(modelBlock);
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
            if (!candidates[c])
                continue;
            if (m_Counts[c] < 0)
            {
                m_Counts[c] = 0;
                ++m_Active;
                pending.push_back(c);
            }
            ++m_Counts[c];
        }
    }
}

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
        if (i >= 0)
            MarkReachable(i, candidates);
    }
    for (int node = 0; node < m_NodeCount; ++node)
    {
        if (m_Counts[node] == 0)
            MarkReady(node);
    }
}

HxModelBlockScheduler::Node HxModelBlockScheduler::GetNextReadyNode()
{
    for (std::size_t word = m_ReadyHint; word < m_Ready.size(); ++word)
    {
        if (m_Ready[word] == 0)
            continue;
        m_ReadyHint = word;
        const int node = static_cast<int>(word * 64) + LowestBit(m_Ready[word]);
        m_Ready[word] &= m_Ready[word] - 1;
        m_Counts[node] = -1;
        --m_Active;
        return MakeNode(node);
    }
    m_ReadyHint = m_Ready.size();
    return Node();
}

std::vector<HxModelBlockScheduler::Node> HxModelBlockScheduler::TakeReadyNodes()
{
    std::vector<Node> nodes;
    for (Node node = GetNextReadyNode(); node.m_ModelBlock != nullptr; node = GetNextReadyNode())
        nodes.push_back(node);
    return nodes;
}

void HxModelBlockScheduler::NodeDone(const Node& node)
{
    const int i = GetModelBlockIndex(node);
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
        const std::int32_t count = m_Counts[k]--;
        if (count == 1)
        {
            MarkReady(k);
        }
        else if (count == 0)
        {
            m_Ready[k / 64] &= ~(std::uint64_t(1) << (k % 64));
            --m_Active;
        }
    }
    if (node.m_Cost != 0)
    {
        for (std::int32_t k : m_Predecessors[p])
            m_Costs[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_Costs[k]) +
                                                   static_cast<std::uint32_t>(node.m_Cost));
    }
}
