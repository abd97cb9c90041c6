#pragma once

#include "LandweaveLib/HxIndexedMinHeap.h"
#include "LandweaveLib/HxNetwork2.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LandweaveLib
{

/// Zone-to-zone routing over a network: from an origin zone, the cheapest routes to all other zones,
/// either assigning flows onto the links along them (`Compute`, then `UpdateIntensities`) or reporting
/// each route's cost, length and travel time (`ComputeFinal`). Zones are end points only: a route
/// never passes through a zone other than its origin.
///
/// Built once from a network, the zone nodes and an access column; `SetCost` then sets the link costs.
/// A link whose access value is negative is not routable; one whose access value is below 1 is free
/// (cost 0, length 0). Links with an unset end are not routable either. Column arguments are indexes
/// into the link schema; a value is the number stored in the property, whatever its numeric flag.
///
/// Every traversal (slot) of a node's block records the link it stands for and its direction. When
/// links are also followed backwards (not directed), a reverse traversal gets its link's cost, length
/// and speed, and the flow assigned to it reaches its link: `UpdateIntensities` writes per link the
/// sum over its traversals (the preload counts once, on the forward one).
///
/// Not copyable: the object owns its per-node blocks. Not safe for use by several threads at once.
///
/// The single-origin search over all nodes with a cost per link is `GetShortestPath` (HxNetwork2.h).
class HxDijkstra
{
public:
    /// `zones` are node indexes; every node of the network gets a block of its routable neighbours.
    HxDijkstra(const HxNetwork2& network, const std::vector<long>& zones, int accessColumn, bool directed);
    ~HxDijkstra();
    HxDijkstra(const HxDijkstra&) = delete;
    HxDijkstra& operator=(const HxDijkstra&) = delete;

    /// Per routable traversal: intensity = the link's preload (0 on reverse traversals); a free link
    /// gets cost 0, length 0, speed 1; any other length = length value / 1000 (kilometres), speed =
    /// speed value and cost = length × costPerHour / speed + length × costPerKm + extra value. A
    /// traversal of length 0 takes no time whatever its speed (its cost is the extra value); one of
    /// speed 0 over a length, or whose cost is not a number (a missing length or speed), cannot be
    /// passed: routes avoid it, and a zone reached only through it is not reached. No cost, length or
    /// time is ever not-a-number.
    void SetCost(const HxNetwork2& network, int accessColumn, int lengthColumn, int extraCostColumn,
                 int preloadColumn, int speedColumn, double costPerKm, double costPerHour);

    /// One search from `origin`; adds flows[k] to the intensity of every traversal on the route to
    /// destinations[k]. The destinations hold every zone, the origin included.
    /// Raises `HxLandweaveLibException` 1001 when a destination cannot be reached; the object stays
    /// usable and the flows of the destinations reached before remain.
    void Compute(unsigned long origin, const std::vector<double>& flows,
                 const std::vector<long>& destinations);

    /// One search from `origin`; per reached destination k sets costs[k] and adds the route's length
    /// (km) and time (h) to lengths[k] and times[k]. The origin's own position is not written. The
    /// network, flag and two columns are not used. Raises as `Compute` does.
    void ComputeFinal(unsigned long origin, const std::vector<long>& destinations, const HxNetwork2& network,
                      bool unused, int unusedColumn1, int unusedColumn2, std::vector<double>& costs,
                      std::vector<double>& lengths, std::vector<double>& times);

    /// Writes per routable link the intensity assigned to it as a number into `intensityColumn`
    /// (the text is left as it was); each write counts one change of the network.
    void UpdateIntensities(HxNetwork2& network, int accessColumn, int intensityColumn) const;

private:
    /// A node's traversals (slots), slot i of every array describing the same traversal. What a search
    /// reads lies in one 8-byte-aligned block per node: K neighbour indexes (32 bits), then at the
    /// next multiple of 8 bytes the K costs; the blocks follow each other in node order in one arena.
    /// What only flows and reports use (intensities, lengths in km, speeds and the traversal records:
    /// link index × 2, + 1 when reverse) lies in arrays by slot, apart, so that a search pulls no
    /// more memory than it needs.
    struct Block
    {
        std::uint32_t* neighbours;
        double* cost;
        double* intensity;
        double* length;
        double* speed;
        std::uint32_t* traversal;
        std::uint32_t count;
    };
    struct BlockRef
    {
        std::uint32_t start; // of the search block, in 8-byte words from the arena's start
        std::uint32_t count;
    };
    static std::size_t IndexWords(std::size_t count) { return (count + 1) / 2; }
    Block GetBlock(std::size_t node) const;

    template <class Report>
    void Search(unsigned long origin, const std::vector<long>& destinations, Report report);
    /// The position of the first slot of `from` that leads to `to`.
    std::uint32_t FirstSlot(const Block& from, std::uint32_t to) const;

    const HxNetwork2* m_Network;
    struct FreeArena
    {
        void operator()(void* arena) const;
    };
    std::unique_ptr<void, FreeArena> m_Arena; // malloc'd: aligned for doubles
    std::unique_ptr<double[]> m_SlotNumbers;  // intensities, lengths and speeds, each for every slot
    std::unique_ptr<std::uint32_t[]> m_Traversals;
    std::size_t m_SlotCount = 0;
    std::vector<BlockRef> m_Blocks;
    std::vector<std::size_t> m_FirstSlots; // per node: its first traversal in the arrays by slot
    std::vector<bool> m_Zones;

    // Work space of the searches, kept between calls.
    HxIndexedMinHeap m_Heap;
    std::vector<std::int32_t> m_Predecessors;
    std::vector<unsigned char> m_Settled;
    std::vector<double> m_Keys; // the key of every node that entered the heap
    std::vector<unsigned char> m_Found;
};

} // namespace LandweaveLib
