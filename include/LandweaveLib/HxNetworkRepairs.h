#pragma once

#include "LandweaveLib/HxNetwork2.h"

#include <vector>

// Repairs of a network read from files. Each function works in place, visits the nodes from the last
// index down to the first (so that deleting the current node leaves the indexes still to be visited
// unchanged) and returns the number of nodes it removed, mapped or converted. None sends messages or
// takes the network's lock.
//
// Protection: `protectedNodes` and `protectedLinks` (either may be null) hold one flag per node and per
// link in index order; a set flag means the element must stay as it is. On entry a vector of the wrong
// size is resized to the element count (new entries false), and both ends of every protected link
// become protected nodes. While working, each function keeps the vectors aligned with the network: the
// entry of a deleted element is erased and a created link gets a new false entry at the end. A null
// node vector stands for no protected nodes; a null link vector for no protected links.
//
// Distances are Euclidean in map units.

/// Snaps loose link ends onto nearby nodes. A dongle end is a node of degree 1 or, with `twoWayDongles`,
/// a node with one in-link and one out-link that lead to and from the same node. Its link end (and the
/// partner link's) is moved to the nearest node of non-zero degree within `searchDistance` that lies
/// closer than `freeDistance` or has a link whose truncated "AccType" equals the dongle's (or differs
/// by at most one, with `accTypeTolerance`); a target that is itself a dongle end moves to the midpoint.
/// Isolated nodes are deleted when `deleteIsolatedNodes`. Nothing happens for `searchDistance` <= 0,
/// a negative `freeDistance` or a network without "AccType" link field.
long MapDonglesOnNearbyNodes(HxNetwork2& network, bool twoWayDongles, double searchDistance,
                             bool accTypeTolerance, double freeDistance, bool deleteIsolatedNodes,
                             std::vector<bool>* protectedNodes, std::vector<bool>* protectedLinks);

/// Merges each node into the nearest other linked node strictly within `searchDistance`: the target
/// moves to the mean of both positions weighted by their degrees (a protected target stays), takes
/// every link of the merged node, and the merged node is deleted. A link between the two becomes a
/// loop at the target and stays in the network. Nothing happens for `searchDistance` <= 0.
long MapNearbyNodes(HxNetwork2& network, double searchDistance, bool deleteIsolatedNodes,
                    std::vector<bool>* protectedNodes, std::vector<bool>* protectedLinks);

/// Joins the two links at a pass-through node into one link, appended to the network, whose way points
/// run through the old node, and deletes the node. With `twoWayPairs` a node with one in- and one
/// out-link, or with two of each leading to and from the same two neighbours, qualifies (two new links
/// then); otherwise any node of degree 2, whose links are first turned to run through it. The fields of
/// `mustAgree` must be equal in both links and are copied; the fields of `combine` are added (numbers)
/// or joined with "; " (texts). The field indexes must be valid link fields; null lists are empty.
long ConvertUnneededNodesToWaypoints(HxNetwork2& network, bool twoWayPairs,
                                     const std::vector<unsigned>* mustAgree,
                                     const std::vector<unsigned>* combine, std::vector<bool>* protectedNodes,
                                     std::vector<bool>* protectedLinks);

/// Deletes links that lack an end (and, with `removeSelfLoops`, loops), then every node and link that
/// cannot be reached from a protected node, link direction ignored. Without any protection the whole
/// network goes.
long RemoveUnconnectedElements(HxNetwork2& network, bool removeSelfLoops, std::vector<bool>* protectedNodes,
                               std::vector<bool>* protectedLinks);

/// Strips dead-end chains: a node with fewer than two distinct neighbours is deleted with its links,
/// and the stripping goes on with its neighbour, up to a protected node or a node with two or more
/// neighbours.
long RemoveDongles(HxNetwork2& network, std::vector<bool>* protectedNodes, std::vector<bool>* protectedLinks);
