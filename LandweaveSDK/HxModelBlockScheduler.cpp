#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxVarBase.h"

#include <set>

using boost::posix_time::ptime;

namespace
{
const std::uint8_t Direct = 1;
const std::uint8_t Implied = 2;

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

// Reason

HxModelBlockScheduler::Reason::Reason(std::int32_t from, std::int32_t to, bool contradiction,
                                      const HxVariableRelation& relation,
                                      const HxElementaryModelBlock* ruleBlock, int ruleIndex, Reason* parent)
    : m_From(from), m_To(to), m_Contradiction(contradiction), m_Relation(relation), m_RuleBlock(ruleBlock),
      m_RuleIndex(ruleIndex), m_Parent(parent)
{
}

HxModelBlockScheduler::IncompatibleRelationError::IncompatibleRelationError(const std::string& explanation)
    : std::runtime_error(explanation)
{
}

HxModelBlockScheduler::IncompatibleRelationError::~IncompatibleRelationError() = default;

// Scheduler

HxModelBlockScheduler::HxModelBlockScheduler(const std::vector<HxElementaryModelBlock*>& modelBlocks)
    : m_ModelBlocks(modelBlocks), m_BlockCount(static_cast<int>(modelBlocks.size())),
      m_NodeCount(3 * m_BlockCount), m_Matrix(static_cast<std::size_t>(m_NodeCount) * m_NodeCount, 0),
      m_Counts(m_NodeCount, -1), m_Costs(m_NodeCount, 0),
      m_Reasons(new Reason(0, 0, false, HxVariableRelation(), nullptr, -1, nullptr)), m_AdjacencyDirty(true),
      m_Ready((m_NodeCount + 63) / 64, 0), m_ReadyHint(0), m_Active(0)
{
    for (int i = 0; i < m_BlockCount; ++i)
    {
        m_BlockIndex.emplace(m_ModelBlocks[i], i);
        m_BlockIndexById.emplace(m_ModelBlocks[i]->GetXmlID(), i);
    }
    const HxVariableRelation none;
    for (int i = 0; i < m_BlockCount; ++i)
    {
        const int rules[3][2] = {
            {i, m_BlockCount + i}, {i, 2 * m_BlockCount + i}, {m_BlockCount + i, 2 * m_BlockCount + i}};
        for (int rule = 0; rule < 3; ++rule)
        {
            m_Matrix[Cell(rules[rule][0], rules[rule][1])] |= Direct;
            m_Reasons->m_Children.emplace_back(new Reason(rules[rule][0], rules[rule][1], false, none,
                                                          m_ModelBlocks[i], rule, m_Reasons.get()));
        }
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
    return Node(m_ModelBlocks[node % m_BlockCount], KindOf(node), m_Costs[node]);
}

void HxModelBlockScheduler::AddRelation(const HxVariableRelation& relation)
{
    if (!m_Reasons)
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

    const bool entered = relation.IsLagged() ? AddOrdering(consumer, producer, m_Reasons.get(), &relation)
                                             : AddOrdering(producer, consumer, m_Reasons.get(), &relation);
    if (!entered)
        throw IncompatibleRelationError(DescribeIncompatibility());
}

bool HxModelBlockScheduler::AddOrdering(std::int32_t from, std::int32_t to, Reason* parent,
                                        const HxVariableRelation* relation)
{
    const bool topLevel = parent == m_Reasons.get();
    std::uint8_t& cell = m_Matrix[Cell(from, to)];
    if (cell & Direct)
        return true;
    if (cell != 0)
    {
        if (topLevel)
        {
            cell |= Direct;
            m_AdjacencyDirty = true;
        }
        return true;
    }

    const HxVariableRelation none;
    const HxVariableRelation& recorded = relation != nullptr ? *relation : none;
    if (m_Matrix[Cell(to, from)] != 0)
    {
        parent->m_Children.emplace_back(new Reason(from, to, true, recorded, nullptr, -1, parent));
        return false;
    }

    parent->m_Children.emplace_back(new Reason(from, to, false, recorded, nullptr, -1, parent));
    Reason* reason = parent->m_Children.back().get();
    if (topLevel)
    {
        cell = Direct;
        m_AdjacencyDirty = true;
    }
    else
    {
        cell = Implied;
    }

    for (int k = 0; k < m_NodeCount; ++k)
    {
        if (m_Matrix[Cell(k, from)] != 0 && !AddOrdering(k, to, reason, nullptr))
            return false;
        if (m_Matrix[Cell(to, k)] != 0 && !AddOrdering(from, k, reason, nullptr))
            return false;
    }
    return true;
}

const HxModelBlockScheduler::Reason* HxModelBlockScheduler::FindReason(std::int32_t from,
                                                                       std::int32_t to) const
{
    if (!m_Reasons)
        return nullptr;
    std::vector<const Reason*> stack(1, m_Reasons.get());
    while (!stack.empty())
    {
        const Reason* reason = stack.back();
        stack.pop_back();
        if (reason->m_From == from && reason->m_To == to)
            return reason;
        for (auto child = reason->m_Children.rbegin(); child != reason->m_Children.rend(); ++child)
            stack.push_back(child->get());
    }
    return nullptr;
}

std::string HxModelBlockScheduler::DescribeIncompatibility() const
{
    const Reason* contradiction = nullptr;
    if (m_Reasons)
    {
        std::vector<const Reason*> stack(1, m_Reasons.get());
        while (!stack.empty() && contradiction == nullptr)
        {
            const Reason* reason = stack.back();
            stack.pop_back();
            if (reason->m_Contradiction)
                contradiction = reason;
            for (auto child = reason->m_Children.rbegin(); child != reason->m_Children.rend(); ++child)
                stack.push_back(child->get());
        }
    }

    std::vector<const Reason*> reasons;
    if (contradiction != nullptr)
    {
        CollectReasons(contradiction->m_From, contradiction->m_To, reasons);
        CollectReasons(contradiction->m_To, contradiction->m_From, reasons);
    }

    std::string text = IncompatibleHeader;
    for (const Reason* reason : reasons)
    {
        if (reason->HasRelation())
        {
            text += reason->m_Relation.AsStr() + "\n";
        }
        else
        {
            text += reason->m_RuleBlock->GetXmlID();
            if (reason->m_RuleIndex >= 0 && reason->m_RuleIndex <= 2)
                text += std::string(RuleTexts[reason->m_RuleIndex]) + "\n";
        }
    }
    return text;
}

void HxModelBlockScheduler::CollectReasons(std::int32_t from, std::int32_t to,
                                           std::vector<const Reason*>& reasons) const
{
    // Every step moves to an ordering entered before the current one; the guard only protects
    // against a tree that was built after a rejected relation.
    std::set<const Reason*> visited;
    const Reason* reason = FindReason(from, to);
    while (reason != nullptr && !reason->HasRelation() && !reason->HasRule())
    {
        const Reason* parent = reason->m_Parent;
        if (parent == nullptr || !visited.insert(reason).second)
            return;
        CollectReasons(parent->m_From, parent->m_To, reasons);
        if (parent->m_To == reason->m_To)
            reason = FindReason(reason->m_From, parent->m_From);
        else
            reason = FindReason(parent->m_To, reason->m_To);
    }
    if (reason != nullptr)
        reasons.push_back(reason);
}

void HxModelBlockScheduler::ClearReasons()
{
    m_Reasons.reset();
}

void HxModelBlockScheduler::RebuildAdjacency()
{
    m_Successors.assign(m_NodeCount, std::vector<std::int32_t>());
    m_Predecessors.assign(m_NodeCount, std::vector<std::int32_t>());
    for (int a = 0; a < m_NodeCount; ++a)
    {
        for (int b = 0; b < m_NodeCount; ++b)
        {
            if (m_Matrix[Cell(a, b)] & Direct)
            {
                m_Successors[a].push_back(b);
                m_Predecessors[b].push_back(a);
            }
        }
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
    const int i = GetModelBlockIndex(node.m_ModelBlock);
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
