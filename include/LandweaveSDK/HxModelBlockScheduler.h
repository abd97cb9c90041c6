#pragma once

#include "LandweaveSDK/HxVarType.h"
#include "LandweaveSDK/HxVariableRelation.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class HxElementaryModelBlock;
class HxModelBlock;
class HxPort;

/// The order of the update phases of a model's elementary blocks within one pass of the engine.
///
/// Block i of n owns three nodes: its time lines (parameters) at index i, its accumulating variables
/// at n + i and its transitory variables at 2n + i. Orderings between nodes come from three implicit
/// rules per block and from the model's variable relations; they are kept as direct orderings with a
/// list of the nodes in an order that follows them, so that a relation that contradicts what is
/// already entered is caught at once and explained from the orderings entered so far. An ordering
/// that agrees with the list costs nothing to check; one against it is checked by searching
/// forwards from its end and backwards from its start at the same pace, among the nodes that lie
/// between the two in the list, until one side runs out: that side's nodes then move next to the
/// other end. Whether a node comes before another is searched the same way when asked.
///
/// Calling order: construction, `AddRelation` for every relation, `ClearReasons`; then any number of
/// passes, each started by `PrepareAll`, `PrepareStep` or `PrepareUpdate` and run by handing out
/// ready nodes and reporting them done. The engine owns the scheduler and uses it from one thread at
/// a time; the blocks are not owned.
class HxModelBlockScheduler
{
public:
    /// One update phase of one block, as handed out during a pass.
    class Node
    {
    public:
        /// No block: the answer when no node is ready.
        Node();
        Node(HxElementaryModelBlock* modelBlock, std::int32_t kind, std::int32_t cost);

        /// The block's XML id followed by " (update time lines)", " (accumulating)" or
        /// " (transitory)" for the kinds 2, 1 and 0; the bare XML id for any other kind; empty
        /// without a block.
        std::string GetText() const;
        /// Runs the phase on the block: kind 2 updates its time lines, kind 0 computes its transitory
        /// variables, any other kind resets it (`reset`) or computes its accumulating variables.
        void Compute(boost::posix_time::ptime time, bool reset) const;

        HxElementaryModelBlock* m_ModelBlock;
        /// An `HxVarType` value: 2 parameters, 1 accumulating, 0 transitory; -1 without a block.
        std::int32_t m_Kind;
        /// The node's cost estimate when handed out; a multi-threaded engine puts the measured cost
        /// here before it reports the node done.
        std::int32_t m_Cost;
        /// The scheduler's number of the node when it handed it out, -1 otherwise: lets the
        /// scheduler find the node without looking its block up. Not trusted unless block and kind
        /// still match it.
        std::int32_t m_Number = -1;
    };

    /// A relation that cannot be ordered; `what()` is the explanation.
    class IncompatibleRelationError : public std::runtime_error
    {
    public:
        explicit IncompatibleRelationError(const std::string& explanation);
        ~IncompatibleRelationError() override;
    };

    /// Enters the implicit rules of every block: time lines before accumulating variables, time
    /// lines before transitory variables, accumulating before transitory variables. Makes room for
    /// `expectedRelations` relations as `ReserveRelations` does.
    explicit HxModelBlockScheduler(const std::vector<HxElementaryModelBlock*>& modelBlocks,
                                   std::size_t expectedRelations = 0);
    HxModelBlockScheduler(const HxModelBlockScheduler&) = delete;
    HxModelBlockScheduler& operator=(const HxModelBlockScheduler&) = delete;
    virtual ~HxModelBlockScheduler();

    /// Enters that the relation's variable reads its output port: without lag the producer's node
    /// runs before the consumer's, lagged the consumer's runs first (it reads the old value before the
    /// producer overwrites it). Raises `IncompatibleRelationError` for a lagged relation on a
    /// stateless transitory port and for a relation that contradicts the orderings entered before;
    /// the orderings entered until then stay. A relation whose producer and consumer are the same
    /// node is rejected without lag and ignored with lag (a phase reads its own old value before
    /// it computes the new one). A relation that names a block outside the scheduler orders nothing.
    /// After `ClearReasons` it raises `std::logic_error`.
    void AddRelation(const HxVariableRelation& relation);
    /// Makes room for `count` more relations, so that entering them does not grow the lists of
    /// orderings step by step. Changes nothing else.
    void ReserveRelations(std::size_t count);
    /// Forgets the entered orderings kept for explanations; no relation may be added afterwards.
    void ClearReasons();

    /// Starts a pass over every node. Only direct orderings count: a node waits for its direct
    /// predecessors in the pass.
    void PrepareAll();
    /// Starts a pass over the three nodes of each of `modelBlocks`.
    void PrepareStep(const std::vector<HxElementaryModelBlock*>& modelBlocks);
    /// Starts a pass over the time lines of `changed` and every transitory node of `listed` that
    /// they reach through direct orderings among those transitory nodes.
    ///
    /// Blocks outside the scheduler take no part in a pass.
    void PrepareUpdate(const std::vector<HxElementaryModelBlock*>& changed,
                       const std::vector<HxElementaryModelBlock*>& listed);

    /// Hands out the ready node of the lowest index (time lines in block order, then accumulating,
    /// then transitory nodes); a node without block when none is ready.
    Node GetNextReadyNode();
    /// Hands out every ready node, in ascending index order.
    std::vector<Node> TakeReadyNodes();
    /// Reports `node` finished: its direct successors wait for one predecessor less, and its cost
    /// estimate is updated and passed on to its direct predecessors. A node without block is ignored.
    void NodeDone(const Node& node);
    /// Adds `cost` to the estimate of a node already reported done and passes it on to its direct
    /// predecessors, as if `NodeDone` had been told it: for a cost measured only after the node's
    /// successors had to be let go. A node without block is ignored.
    void AddCost(const Node& node, std::int32_t cost);
    /// Whether no node of the pass waits or is ready.
    bool IsPassDone() const { return m_Active == 0; }
    /// The number of nodes in the pass that are not yet handed out (all of them right after it was
    /// prepared).
    int GetPassNodeCount() const { return m_Active; }

    const std::vector<HxElementaryModelBlock*>& GetModelBlocks() const { return m_ModelBlocks; }
    /// The index of `modelBlock` among the scheduler's blocks; -1 when it is not one of them.
    int GetModelBlockIndex(const HxElementaryModelBlock* modelBlock) const;
    /// Fetches the slot where the look-up of `modelBlock`'s index starts, ahead of a look-up of
    /// the block or of a port of it; changes nothing.
    void PrefetchModelBlockIndex(const HxModelBlock* modelBlock) const;
    /// The index of the node's block, as `GetModelBlockIndex` of it answers.
    int GetModelBlockIndex(const Node& node) const;
    /// How `from` comes before `to`: 0 not at all, bit 1 entered directly, bit 2 implied (the
    /// ordering followed from others before it was entered, if it ever was).
    std::uint8_t GetOrdering(int from, int to) const;
    /// A node's running cost estimate.
    std::int32_t GetCost(int node) const { return m_Costs[node]; }

protected:
    /// One ordering entered directly: for a relation, or for implicit rule `ruleIndex` of `ruleBlock`,
    /// which is the block of node `from` (rules are entered by the constructor only).
    struct Entry
    {
        std::int32_t from;
        std::int32_t to;
        HxVariableRelation relation;
        const HxElementaryModelBlock* ruleBlock;
        int ruleIndex;
    };

    /// Enters `from` before `to` for the entry's relation with its consequences for the closure;
    /// false, and nothing entered, when `to` already comes before `from` (the entry is then kept as
    /// the rejected one).
    bool AddOrdering(const Entry& entry);
    /// "Set of variable relations is incompatible:" followed by the rejected relation and the
    /// relations and rules that explain the opposite ordering, one per line.
    std::string DescribeIncompatibility() const;
    /// Appends the relations and rules that explain the ordering from `from` to `to`: the entry that
    /// first made `from` come before `to`, then what put `from` before that entry's start, then what
    /// put that entry's end before `to`.
    void CollectReasons(std::int32_t from, std::int32_t to, std::vector<Entry>& reasons) const;

private:
    /// Whether `from` comes before `to` through direct orderings.
    bool Reaches(int from, int to) const;
    /// For a new ordering from `from` to `to` against the list: false when `to` already comes
    /// before `from`; otherwise moves the nodes concerned so that the list follows the ordering.
    bool OrderAgainstList(int from, int to);
    /// A new mark for the walks over the direct orderings.
    std::uint32_t NextStamp() const;
    /// Takes `node` out of the list and puts it right after `anchor`, or first for -1.
    void MoveAfter(std::int32_t node, std::int32_t anchor);
    /// Spreads the labels around `anchor` so that a node fits between it and its successor.
    void Relabel(std::int32_t anchor);
    /// The node of block `blockIndex` for a variable type; -1 for a block index of -1.
    int NodeIndex(int blockIndex, HxVarType type) const;
    std::int32_t KindOf(int node) const;
    Node MakeNode(int node) const;
    void RebuildAdjacency();
    void StartPass();
    void MarkReady(int node);
    void MarkReachable(int node, const std::vector<char>& candidates);

    std::vector<HxElementaryModelBlock*> m_ModelBlocks;
    int m_BlockCount;
    int m_NodeCount;
    // The first index of each block by its address, and the first block of each XML id by the id's
    // hash: open addressing with linear probing over a power of two of slots, at least twice the
    // blocks, each slot a block index (-1 free), the id slots with bits of the id's hash that spare
    // most comparisons of ids. Small, so that the look-ups of a large model stay in the cache.
    struct IdSlot
    {
        std::uint32_t tag;
        std::int32_t index;
    };
    std::size_t m_SlotMask;
    std::vector<std::int32_t> m_AddressSlots;
    std::vector<IdSlot> m_IdSlots;
    // Per block, the first block with the same XML id: the block a relation's producer names.
    std::vector<std::int32_t> m_FirstWithId;
    std::size_t AddressSlotOf(const HxModelBlock* block) const;
    int FindByAddress(const HxModelBlock* block) const;
    int FindById(const std::string& xmlId, std::size_t hash) const;
    /// The first block with the XML id of the block that owns `port`; -1 when there is none.
    int ProducerBlockIndex(const HxPort& port) const;
    // Words of the bit row of ready nodes.
    std::size_t m_Words;
    // What ordering a relation reads and writes of a node, in one record, so that a node costs one
    // cache line, not one per array: its place in a list in which each node comes after its
    // direct predecessors, linked both ways, with labels that grow along the list; the heads of
    // its lists of direct orderings (see `Direct`); and the mark of the last walk that reached
    // it. Marks change in walks that change nothing else, hence mutable.
    struct NodeRecord
    {
        std::uint64_t label;
        std::int32_t previous;
        std::int32_t next;
        std::int32_t firstBefore;
        std::int32_t firstAfter;
        std::uint32_t visited;
    };
    mutable std::vector<NodeRecord> m_Nodes;
    std::int32_t m_First;
    std::vector<std::int32_t> m_Counts;
    std::vector<std::int32_t> m_Costs;
    // The orderings entered for relations, in order, until the reasons are cleared, each kept as
    // its ends beside its relation at the same position in `m_Relations`; and the last one
    // rejected. The block rules count as entered before all relations, block by block in the order
    // of their indices.
    struct KeptEntry
    {
        std::int32_t from;
        std::int32_t to;
    };
    /// The entry at `position` in the order of entry: rule `position % 3` of block `position / 3`
    /// for the first three positions per block, then the relations.
    Entry Expand(std::size_t position) const;
    std::vector<KeptEntry> m_Entries;
    std::vector<HxVariableRelation> m_Relations;
    bool m_ReasonsCleared;
    std::unique_ptr<Entry> m_Rejected;
    // The direct orderings of relations, each entered once, in two linked lists per node, the
    // latest first: its direct predecessors, each with whether the ordering was already implied
    // when it was entered, and its direct successors. Kept flat, so that entering one allocates
    // nothing per node. -1 ends a list. The block rules are not stored: they follow from the node
    // numbers, and as the first orderings entered they end each node's lists (`RuleSuccessors`,
    // `RulePredecessors`), never implied. Storing them would write three orderings per block
    // that a large model's coupling has to fetch again from beyond the cache.
    struct Direct
    {
        std::int32_t from;
        std::int32_t to;
        std::int32_t nextBefore; ///< the next direct predecessor of `to`
        std::int32_t nextAfter;  ///< the next direct successor of `from`
        bool implied;
    };
    std::vector<Direct> m_Direct;
    // Puts the ordering at the head of `to`'s predecessors and `from`'s successors.
    void EnterDirect(std::int32_t from, std::int32_t to, bool implied);
    // The ends of the block rules that start or end at `node`, in list order (the latest entered
    // first); answers how many, at most two.
    int RuleSuccessors(std::int32_t node, std::int32_t (&nodes)[2]) const;
    int RulePredecessors(std::int32_t node, std::int32_t (&nodes)[2]) const;
    // How `from` comes before `to` directly: -1 not at all, 0 entered, 1 entered when implied.
    int DirectState(int from, int to) const;
    // The last mark and the work list of the walks over the direct orderings.
    mutable std::uint32_t m_Stamp;
    mutable std::vector<std::int32_t> m_Pending;
    // The two searches of `OrderAgainstList`, kept so that ordering a relation allocates nothing.
    std::vector<std::int32_t> m_After;
    std::vector<std::int32_t> m_Before;

    // Derived from the direct orderings so that a pass costs what its nodes and orderings cost, not
    // the size of the matrix: successors and predecessors per node, rebuilt after orderings changed.
    bool m_AdjacencyDirty;
    std::vector<std::vector<std::int32_t>> m_Successors;
    std::vector<std::vector<std::int32_t>> m_Predecessors;
    // The nodes with count 0 as bits, and how many counts are not negative.
    std::vector<std::uint64_t> m_Ready;
    std::size_t m_ReadyHint;
    int m_Active;
};
