// Runs two models with the single-threaded engine and, in the same run, with the multi-threaded
// engine on 1 and on 4 workers: 64 independent blocks that each keep a core busy for 2 ms in their
// transitory phase (goal: 4 workers take at most 0.35 times the single-threaded time), and chains
// of 200, 800 and 3200 trivial blocks, which leave nothing to run side by side and so show what the
// engine's own bookkeeping costs per node (goal: at most 1.5 times the single-threaded engine per
// block-pass, at every size).
//
//   bench_engine_mt [steps] [busy|chain] [blocks]
//
// steps: 20 by default for the busy blocks; the chain of 200 blocks runs ten times as many, the
// longer chains as many block-passes as it. A model named as the second argument is the only one
// run, so that a profiler sees nothing but it; blocks, when given, is the only chain length run.

#include "engine_model.h"

#include "LandweaveSDK/HxSimulationEngineMultiThread.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace EngineBench;

namespace
{
constexpr int kRepeats = 3;

/// Seconds per step of `steps` yearly steps of the model that `build` makes, on `engine`.
double SecondsPerStep(HxSimulationEngine& engine, const std::function<void(Model&)>& build, int steps,
                      long& check)
{
    Model model(engine);
    build(model);
    model.Couple();
    const ptime start(boost::gregorian::date(2000, 1, 1));
    const ptime until(boost::gregorian::date(2000 + steps, 1, 1));
    engine.SetSimulationStartTime(start);
    engine.SetSimulationEndTime(until);
    const double seconds = BestSeconds(
        kRepeats, [&] { engine.Reset(model.controller); }, [&] { engine.Run(model.controller, until); });
    check = 0;
    for (const TrivialBlock* block : model.blocks)
        check += block->t.value + block->count.value;
    return seconds / steps;
}

struct Figures
{
    double single;
    double one;
    double four;
};

Figures Measure(const std::function<void(Model&)>& build, int steps, bool& same)
{
    Figures figures{};
    long expected = 0;
    long check = 0;
    {
        HxSimulationEngine engine;
        figures.single = SecondsPerStep(engine, build, steps, expected);
    }
    {
        HxSimulationEngineMultiThread engine(1);
        figures.one = SecondsPerStep(engine, build, steps, check);
        same = same && check == expected;
    }
    {
        HxSimulationEngineMultiThread engine(4);
        figures.four = SecondsPerStep(engine, build, steps, check);
        same = same && check == expected;
    }
    return figures;
}
} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::string only = argc > 2 ? argv[2] : std::string();
    const int onlyBlocks = argc > 3 ? std::atoi(argv[3]) : 0;
    if (steps < 1 || argc > 4 || (!only.empty() && only != "busy" && only != "chain") ||
        (argc > 3 && onlyBlocks < 1))
    {
        std::fprintf(stderr, "usage: bench_engine_mt [steps] [busy|chain] [blocks]\n");
        return 2;
    }
    const bool runBusy = only != "chain";
    const bool runChain = only != "busy";

    bool same = true;
    Figures busy{};
    if (runBusy)
    {
        busy = Measure(
            [](Model& model)
            {
                for (int i = 0; i < 64; ++i)
                    model.Add(0, std::chrono::microseconds(2000));
            },
            steps, same);
    }
    std::vector<int> chainSizes = {200, 800, 3200};
    if (onlyBlocks > 0)
        chainSizes = {onlyBlocks};
    std::vector<Figures> chains;
    if (runChain)
    {
        // The same number of block-passes at every length, so that a cost per node that does not
        // grow with the model gives the same figure on every line.
        const long passes = 200L * steps * 10;
        for (const int blocks : chainSizes)
        {
            const int chainSteps = static_cast<int>(std::max(1L, passes / blocks));
            chains.push_back(
                Measure([blocks](Model& model) { BuildChain(model, blocks); }, chainSteps, same));
        }
    }
    if (!same)
    {
        std::fprintf(stderr, "the multi-threaded engine did not compute what the single-threaded one did\n");
        return 1;
    }

    if (runBusy)
    {
        std::printf("64 independent blocks busy for 2 ms, per pass:\n");
        std::printf("  single-threaded engine:   %8.2f ms\n", busy.single * 1e3);
        std::printf("  multi-threaded, 1 worker: %8.2f ms (ratio %.2f)\n", busy.one * 1e3,
                    busy.one / busy.single);
        std::printf("  multi-threaded, 4 workers:%8.2f ms (ratio %.2f; goal: at most 0.35)\n",
                    busy.four * 1e3, busy.four / busy.single);
    }
    if (!runChain)
        return 0;
    for (std::size_t i = 0; i < chains.size(); ++i)
    {
        const Figures& chain = chains[i];
        const double perBlock = 1e9 / chainSizes[i];
        std::printf("chain of %d trivial blocks, per block-pass:\n", chainSizes[i]);
        std::printf("  single-threaded engine:   %8.0f ns\n", chain.single * perBlock);
        std::printf("  multi-threaded, 1 worker: %8.0f ns (ratio %.2f; goal: at most 1.5)\n",
                    chain.one * perBlock, chain.one / chain.single);
        std::printf("  multi-threaded, 4 workers:%8.0f ns (ratio %.2f; goal: at most 1.5)\n",
                    chain.four * perBlock, chain.four / chain.single);
    }
    return 0;
}
