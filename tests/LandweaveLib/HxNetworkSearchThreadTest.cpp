#include "LandweaveLib/HxNetwork2.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace HxNetworkSearchThreadTests
{

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

TEST(HxNetworkSearchThreads, ReadersSearchAtOnceAfterEachChange)
{
    // A path 0 → 1 → … → 49 of unit links. Several threads search the unchanged network at once, the
    // first search after a change building the network's out-link arrays while the others wait; the
    // changes come between the rounds, as a writer holding the network alone would make them.
    constexpr int count = 50;
    HxNetwork2 network;
    for (int i = 0; i < count; ++i)
        new Node(i, 0, network);
    for (int i = 0; i + 1 < count; ++i)
        new Link(network.GetNode(i), network.GetNode(i + 1), network);
    const std::vector<bool> all(count, true);

    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::vector<double>> distances(8, std::vector<double>(count, -1.0));
        std::vector<std::thread> readers;
        for (std::size_t t = 0; t < distances.size(); ++t)
            readers.emplace_back(
                [&, t]
                {
                    std::vector<long> predecessors(count);
                    const HxNetwork2& shared = network;
                    GetShortestPath(shared, 0, count, all, nullptr, distances[t].data(), predecessors.data(),
                                    [](const Link*) { return 1.0; });
                });
        for (std::thread& reader : readers)
            reader.join();
        // Round 1 follows a shortcut 0 → 10, round 2 the removal of the link 20 → 21.
        std::vector<double> expected(count);
        for (int i = 0; i < count; ++i)
            expected[i] = round == 0 ? i : i < 10 ? i : i - 9;
        if (round == 2)
            for (int i = 21; i < count; ++i)
                expected[i] = 1e9;
        for (const std::vector<double>& found : distances)
            EXPECT_EQ(expected, found) << "round " << round;

        if (round == 0)
            new Link(network.GetNode(0), network.GetNode(10), network);
        else if (round == 1)
            network.DeleteLink(network.FindLink(network.GetNode(20), network.GetNode(21)));
    }
}

TEST(HxNetworkSearchThreads, NetworksAreBuiltAndClearedBySeveralThreadsAtOnce)
{
    // Link objects of all networks come from shared blocks: threads making and deleting links of their
    // own networks at once must each keep exactly their links.
    constexpr int linkCount = 6000;
    std::vector<std::size_t> kept(4, 0);
    std::vector<std::size_t> outLinks(4, 0);
    std::vector<std::thread> builders;
    for (std::size_t t = 0; t < kept.size(); ++t)
        builders.emplace_back(
            [&, t]
            {
                HxNetwork2 network;
                Node* a = new Node(0, 0, network);
                Node* b = new Node(1, 0, network);
                for (int round = 0; round < 3; ++round)
                {
                    std::vector<Link*> links;
                    for (int i = 0; i < linkCount; ++i)
                        links.push_back(new Link(a, b, network));
                    for (std::size_t i = 0; i < links.size(); i += 2)
                        network.DeleteLink(links[i]);
                }
                kept[t] = network.GetLinkCount();
                outLinks[t] = a->OutLinks().size();
                network.Clear();
            });
    for (std::thread& builder : builders)
        builder.join();
    for (std::size_t t = 0; t < kept.size(); ++t)
    {
        EXPECT_EQ(3u * linkCount / 2, kept[t]);
        EXPECT_EQ(3u * linkCount / 2, outLinks[t]);
    }
}

} // namespace HxNetworkSearchThreadTests
