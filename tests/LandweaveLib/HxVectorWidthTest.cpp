/*
 * Checks how the width of the vector kernels is chosen from a text setting and two processor
 * features, and at which width a pass then runs. The choice is tested with made-up inputs, so its
 * table holds on any machine. The RunWide test instead asks for the width of the running process
 * and derives what it expects from that.
 */
#include "LandweaveLib/HxVectorWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace HxVectorWidthTests
{

using LandweaveLib::ChooseVectorWidth;
using LandweaveLib::RunWide;
using LandweaveLib::VectorWidth;

TEST(HxVectorWidth, TheSwitchForcesThePlainKernelsWhenSetToAnythingButEmptyOrZero)
{
    const struct
    {
        const char* plainVectors;
        bool avx2, avx512;
        VectorWidth width;
    } cases[] = {
        {nullptr, false, false, VectorWidth::Plain}, {nullptr, true, false, VectorWidth::Avx2},
        {nullptr, true, true, VectorWidth::Avx512},  {"", true, true, VectorWidth::Avx512},
        {"0", true, false, VectorWidth::Avx2},       {"1", true, true, VectorWidth::Plain},
        {"1", true, false, VectorWidth::Plain},      {"yes", true, true, VectorWidth::Plain},
        {"00", true, false, VectorWidth::Plain},     {"1", false, false, VectorWidth::Plain},
        // AVX-512 without AVX2 is no processor's; the wider kernels take both.
        {nullptr, false, true, VectorWidth::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseVectorWidth(c.plainVectors, c.avx2, c.avx512), c.width)
            << (c.plainVectors ? c.plainVectors : "(unset)") << ' ' << c.avx2 << ' ' << c.avx512;
}

/// The width `RunWide<Widest>` hands its pass.
template <VectorWidth Widest> VectorWidth WidthOfPass()
{
    VectorWidth seen = VectorWidth::Plain;
    // Plain is also a valid width, so seen alone could not show that the pass ran.
    bool ran = false;
    RunWide<Widest>(
        [&](auto width) LANDWEAVE_VECTOR_PASS
        {
            seen = decltype(width)::value;
            ran = true;
        });
    EXPECT_TRUE(ran);
    return seen;
}

TEST(HxVectorWidth, APassRunsOnceAtTheProcessesWidthBoundedByTheWidestItTakes)
{
    const VectorWidth process = LandweaveLib::ProcessVectorWidth();
    EXPECT_EQ(process, LandweaveLib::ProcessVectorWidth());
    EXPECT_EQ(WidthOfPass<VectorWidth::Plain>(), VectorWidth::Plain);
    // The smaller of the two widths, by the order of the enumerators: a process at Avx512 runs
    // this pass at Avx2, and one at Plain stays at Plain.
    EXPECT_EQ(WidthOfPass<VectorWidth::Avx2>(), std::min(process, VectorWidth::Avx2));
    EXPECT_EQ(WidthOfPass<VectorWidth::Avx512>(), process);
    // The check below takes effect only in a run whose environment sets the variable to something
    // other than an empty text or "0".
    const char* plainVectors = std::getenv(LandweaveLib::PlainVectorsVariable);
    if (plainVectors != nullptr && plainVectors[0] != '\0' && std::string(plainVectors) != "0")
    {
        EXPECT_EQ(process, VectorWidth::Plain);
    }
}

} // namespace HxVectorWidthTests
