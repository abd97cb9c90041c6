// Couples chains of trivial blocks of growing length (building the block order from the model's
// connections) and prints each coupling time and its ratio to the shortest chain's: a coupling that
// grows near-linearly with the blocks keeps the ratio of 16,000 to 1000 blocks at about 16
// (goal: at most 20).
//
//   bench_coupling [repeats]      default: 3 (the best of them is printed)

#include "engine_model.h"

#include <cstdio>
#include <cstdlib>

using namespace EngineBench;

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    if (repeats < 1)
    {
        std::fprintf(stderr, "usage: bench_coupling [repeats]\n");
        return 2;
    }
    const int lengths[] = {1000, 4000, 16000};
    double first = 0;
    for (const int length : lengths)
    {
        const double seconds = BestCoupling(repeats, [length](Model& m) { BuildChain(m, length); });
        if (first == 0)
            first = seconds;
        std::printf("coupling, chain of %5d blocks: %10.2f ms   ratio to %d blocks %8.1f%s\n", length,
                    seconds * 1e3, lengths[0], seconds / first, length == 16000 ? " (goal: at most 20)" : "");
        std::fflush(stdout);
    }
    return 0;
}
