// Runs a chain of trivial blocks through yearly steps with the simulation engine and, as its peer in
// the same run, with a plain loop that calls the same block computations directly. Prints both per
// block-pass (one block through its three phases), the framework's overhead per block-pass
// (engine - peer; goal: under 2 µs) and the ratio engine / peer. Then the coupling (building the
// block order) of a chain of 100 and of 1000 blocks and of a 32 x 32 grid of blocks that read their
// left and upper neighbours (goal: 1000 blocks within 0.2 s and within 20 times 100 blocks).
//
//   bench_engine [blocks] [steps]      without arguments: 200, 800 and 3200 blocks through 1000, 250
//                                      and 62 steps; with blocks alone 1000 steps

#include "engine_model.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <cstdio>
#include <cstdlib>

using namespace EngineBench;

namespace
{
constexpr int kRepeats = 5;

// Runs `blockCount` blocks through `steps` yearly steps with the engine and with the peer and prints
// both; false when the engine's results differ from the peer's.
bool RunChain(int blockCount, int steps)
{
    HxSimulationEngine engine;
    Model model(engine);
    BuildChain(model, blockCount);
    const double coupling = model.Couple();
    const std::vector<TrivialBlock*>& blocks = model.blocks;
    HxModelController& controller = model.controller;

    const ptime start(boost::gregorian::date(2000, 1, 1));
    const ptime until(boost::gregorian::date(2000 + steps, 1, 1));
    engine.SetSimulationStartTime(start);
    engine.SetSimulationEndTime(until);

    // The peer: the same three computations of every block, in the chain's order, called directly.
    const double peer = BestSeconds(
        kRepeats, [] {},
        [&]
        {
            ptime time = start;
            for (int s = 0; s < steps; ++s)
            {
                time += boost::gregorian::years(1);
                for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
                {
                    (*block)->UpdateTimeLines(time);
                    (*block)->ComputeAccumulatingVariables(time);
                    (*block)->ComputeTransitoryVariables(time);
                }
            }
        });
    const long peerResult = blocks.front()->t.value;

    const double framework = BestSeconds(
        kRepeats, [&] { engine.Reset(controller); }, [&] { engine.Run(controller, until); });
    if (engine.GetSimulationTime() != until || blocks.front()->t.value != peerResult ||
        blocks.front()->count.value != steps)
    {
        std::fprintf(stderr, "the engine did not run the model as the peer did\n");
        return false;
    }

    const double passes = static_cast<double>(blockCount) * steps;
    const double peerNs = peer * 1e9 / passes;
    const double engineNs = framework * 1e9 / passes;
    std::printf("model: %d blocks in a chain, %d yearly steps (%.0f block-passes); coupling took %.1f ms\n",
                blockCount, steps, passes, coupling * 1e3);
    std::printf("peer (direct calls): %8.1f ns per block-pass\n", peerNs);
    std::printf("engine:              %8.1f ns per block-pass\n", engineNs);
    std::printf("overhead:            %8.1f ns per block-pass (goal: under 2000 ns)\n", engineNs - peerNs);
    std::printf("ratio engine / peer: %8.1f\n", engineNs / peerNs);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const int blockCount = argc > 1 ? std::atoi(argv[1]) : 0;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (argc > 1 && (blockCount < 1 || steps < 1))
    {
        std::fprintf(stderr, "usage: bench_engine [blocks] [steps]\n");
        return 2;
    }
    if (blockCount > 0)
    {
        if (!RunChain(blockCount, steps))
            return 1;
    }
    else
    {
        // The same number of block-passes at every size: a pass that costs the same per block
        // whatever the model's size gives the same figure on every line.
        for (const int count : {200, 800, 3200})
        {
            if (!RunChain(count, 200000 / count))
                return 1;
        }
    }

    const double chain100 = BestCoupling(kRepeats, [](Model& m) { BuildChain(m, 100); });
    const double chain1000 = BestCoupling(3, [](Model& m) { BuildChain(m, 1000); });
    const double grid = BestCoupling(3, [](Model& m) { BuildGrid(m, 32); });
    std::printf("coupling, chain of 100 blocks:   %8.2f ms\n", chain100 * 1e3);
    std::printf("coupling, chain of 1000 blocks:  %8.2f ms (goal: under 200 ms)\n", chain1000 * 1e3);
    std::printf("ratio 1000 / 100 blocks:         %8.1f (goal: at most 20)\n", chain1000 / chain100);
    std::printf("coupling, 32 x 32 grid:          %8.2f ms\n", grid * 1e3);
    return 0;
}
