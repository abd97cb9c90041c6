/*
 * Checks how single cell values and blocks of cells convert between the seven cell types. One test
 * runs probe values through every ordered pair of types and compares ConvertCellValue with
 * Expected, a separate statement of the rule. The tests after it pin chosen results as literals,
 * so an error shared by the rule and the code would still show. The last two cover the mapping to
 * GDAL types and the block functions that pick the conversion from such a type.
 */
#include "LandweaveLib/HxCellConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace HxCellConversionTests
{

using LandweaveLib::MapData::ConvertCellsFromGDALType;
using LandweaveLib::MapData::ConvertCellsToGDALType;
using LandweaveLib::MapData::ConvertCellValue;
using LandweaveLib::MapData::HxCellTraits;

namespace
{
using CellTypes = std::tuple<unsigned char, unsigned short, short, unsigned int, int, float, double>;

// Calls f once per type, from left to right, with a zero value whose only use is to carry its
// type; the callers recover it with decltype.
template <class F> void ForEachCellType(F f)
{
    std::apply([&](auto... type) { (f(type), ...); }, CellTypes{});
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Floating-point results must agree bit for bit (the sign of zero included), NaN with NaN.
template <class T> bool Same(T a, T b)
{
    // NaN does not compare equal to itself, and 0.0 == -0.0 holds, so plain equality would reject
    // a correct NaN and miss a lost sign.
    if constexpr (std::is_floating_point_v<T>)
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    else
        return a == b;
}

// The value of an integer taken modulo 2^width of the target and read in the target's signedness.
template <class Target> Target Wrap(int64_t x)
{
    // The width must stay below 64 for the shift to be defined; the integer cell types have 8, 16
    // or 32 bits.
    constexpr int width = sizeof(Target) * 8;
    const uint64_t modulus = uint64_t(1) << width;
    const uint64_t low = static_cast<uint64_t>(x) & (modulus - 1);
    // The upper half of the range stands for negative values. For short, 40000 is at least 32768
    // and becomes 40000 - 65536 = -25536; for unsigned char, -1 leaves 255, which is kept.
    if (std::is_signed_v<Target> && low >= modulus / 2)
        return static_cast<Target>(static_cast<int64_t>(low) - static_cast<int64_t>(modulus));
    return static_cast<Target>(low);
}

// The expected conversion, stated from the arithmetic of the rule rather than from the code's
// formulation. Sources beyond the float range converting to float are covered by the examples.
template <class Target, class Source> Target Expected(Source v)
{
    if constexpr (std::is_floating_point_v<Target>)
    {
        // A double holds 32-bit integers exactly, so the value is rounded at most once, in the
        // step to the target.
        if constexpr (std::is_integral_v<Source>)
            return static_cast<Target>(static_cast<double>(v));
        else
            return static_cast<Target>(v);
    }
    else if constexpr (std::is_integral_v<Source>)
    {
        return Wrap<Target>(static_cast<int64_t>(v));
    }
    else if constexpr (std::is_same_v<Target, unsigned int>)
    {
        // Unsigned int wraps by way of 64 bits: 3e9 is kept and -1.0 gives 4294967295. From 2^63
        // up in magnitude, and for NaN, the result is 0. The test has to precede the cast, which
        // is undefined for values that int64_t cannot hold.
        const double t = std::trunc(static_cast<double>(v));
        if (std::isnan(t) || std::fabs(t) >= 9223372036854775808.0)
            return 0;
        return Wrap<Target>(static_cast<int64_t>(t));
    }
    else
    {
        // The other integer targets go through the range of int, and whatever falls outside is
        // replaced by -2147483648. That value survives for int, while its low 8 or 16 bits are
        // zero, so the smaller types get 0. Truncating first keeps 2147483647.9 inside the range.
        // NaN needs its own check because both comparisons are false for it.
        const double t = std::trunc(static_cast<double>(v));
        const bool outside = std::isnan(t) || t < -2147483648.0 || t > 2147483647.0;
        return Wrap<Target>(outside ? INT64_C(-2147483648) : static_cast<int64_t>(t));
    }
}

// The values sit on and beside the limits of the 8, 16 and 32-bit types. 16777217 is 2^24 + 1, the
// first positive integer a float cannot hold.
const std::vector<int64_t> kIntegerProbes = {0,     1,     -1,    -2,     44,       127,        128,
                                             255,   256,   300,   -25536, 32767,    32768,      40000,
                                             65535, 65536, 70000, -70000, 16777217, 2147483647, -2147483648LL,
                                             3000000000LL, 4294967294LL, 4294967295LL};

// Besides the integer limits, with and without a fraction, these straddle 2^63 (9.2e18 and 9.3e18)
// and include both zeros, the infinities, NaN and 1e-40, which is subnormal as a float.
const std::vector<double> kFloatProbes = {0.0,           -0.0,          0.5,          -0.5,
                                          2.9,           -2.9,          255.9,        300.7,
                                          -1.0,          65535.0,       65536.5,      -32768.7,
                                          2147483647.0,  2147483647.9,  2147483648.0, -2147483648.0,
                                          -2147483648.9, -2147483649.0, 3e9,          -3e9,
                                          4294967295.0,  4294967296.5,  16777217.0,   9.2e18,
                                          9.3e18,        -9.3e18,       3.0e38,       -3.0e38,
                                          1e300,         -1e300,        kInf,         -kInf,
                                          kNaN,          1e-40,         0.1};

// Returns the probes that Source can take, so that preparing the input does not itself convert out
// of range.
template <class Source> std::vector<Source> ProbesFor()
{
    std::vector<Source> probes;
    if constexpr (std::is_integral_v<Source>)
    {
        for (int64_t p : kIntegerProbes)
        {
            // Compared as int64_t, which holds the limits of all the integer cell types, before
            // any narrowing. For unsigned char, six probes remain: 0, 1, 44, 127, 128 and 255.
            if (p >= static_cast<int64_t>(std::numeric_limits<Source>::lowest()) &&
                p <= static_cast<int64_t>(std::numeric_limits<Source>::max()))
                probes.push_back(static_cast<Source>(p));
        }
    }
    else
    {
        for (double p : kFloatProbes)
        {
            // NaN and the infinities would fail the magnitude test and are let in by name. For
            // float, 1e300 and -1e300 are dropped; for double, all probes stay.
            if (std::isnan(p) || std::isinf(p) || std::fabs(p) <= std::numeric_limits<Source>::max())
                probes.push_back(static_cast<Source>(p));
        }
    }
    return probes;
}
} // namespace

TEST(HxCellConversion, EveryPairOfCellTypesFollowsTheRule)
{
    int pairs = 0;
    ForEachCellType([&](auto source) {
        using Source = decltype(source);
        ForEachCellType([&](auto target) {
            using Target = decltype(target);
            ++pairs;
            for (Source v : ProbesFor<Source>())
            {
                if constexpr (std::is_same_v<Target, float> && std::is_same_v<Source, double>)
                {
                    // Leaves out finite doubles beyond the float range, such as 1e300, for which
                    // the plain cast in Expected is undefined. Infinities are still compared.
                    if (std::fabs(v) > std::numeric_limits<float>::max() && !std::isinf(v))
                        continue;
                }
                const Target got = ConvertCellValue<Target>(v);
                // The unary plus promotes unsigned char to int, so a failure prints a number and
                // not a character.
                EXPECT_TRUE(Same(got, Expected<Target>(v)))
                    << typeid(Source).name() << " " << +v << " -> " << typeid(Target).name() << " gave "
                    << +got << ", expected " << +Expected<Target>(v);
            }
        });
    });
    // Seven types as source times seven as target. A change to CellTypes has to be matched here,
    // so a type cannot drop out of the test unnoticed.
    EXPECT_EQ(49, pairs);
}

TEST(HxCellConversion, IntegersWrapAroundModuloTheTargetWidth)
{
    // 300 - 256 = 44, while -1 becomes the largest value of each unsigned type. Signed targets
    // read the same low bits back as negative, so 4294967295 gives -1.
    EXPECT_EQ(44, ConvertCellValue<unsigned char>(300));
    EXPECT_EQ(255, ConvertCellValue<unsigned char>(-1));
    EXPECT_EQ(65535, ConvertCellValue<unsigned short>(-1));
    EXPECT_EQ(4294967295u, ConvertCellValue<unsigned int>(-1));
    EXPECT_EQ(-25536, ConvertCellValue<short>(static_cast<unsigned short>(40000)));
    EXPECT_EQ(4294967294u, ConvertCellValue<unsigned int>(static_cast<short>(-2)));
    EXPECT_EQ(-1, ConvertCellValue<int>(4294967295u));
    EXPECT_EQ(-1, ConvertCellValue<short>(4294967295u));
    // A no-data value of 255 on bytes stays 255 as short.
    EXPECT_EQ(255, ConvertCellValue<short>(static_cast<unsigned char>(255)));
}

TEST(HxCellConversion, FloatingPointTruncatesTowardZeroWithFixedOutOfRangeResults)
{
    EXPECT_EQ(2, ConvertCellValue<int>(2.9f));
    EXPECT_EQ(-2, ConvertCellValue<int>(-2.9f));
    EXPECT_EQ(0, ConvertCellValue<unsigned char>(-0.5f));
    // The fraction goes first and the wrap follows: 300.7 becomes 300 and then 44. In the same way
    // 65536.5 becomes 65536, which is 0 in 16 bits.
    EXPECT_EQ(44, ConvertCellValue<unsigned char>(300.7f));
    EXPECT_EQ(0, ConvertCellValue<unsigned short>(65536.5f));
    EXPECT_EQ(65535, ConvertCellValue<unsigned short>(-1.0));
    EXPECT_EQ(255, ConvertCellValue<unsigned char>(-1.0));

    // The same input separates the two 32-bit rules: it exceeds int and gives the minimum, but
    // fits unsigned int and is kept.
    EXPECT_EQ(std::numeric_limits<int>::min(), ConvertCellValue<int>(3000000000.0));
    EXPECT_EQ(3000000000u, ConvertCellValue<unsigned int>(3000000000.0));
    EXPECT_EQ(std::numeric_limits<int>::min(), ConvertCellValue<int>(kNaN));
    EXPECT_EQ(0, ConvertCellValue<unsigned char>(kNaN));
    EXPECT_EQ(0, ConvertCellValue<unsigned int>(kNaN));
    // Zero comes from the low 16 bits of the int minimum. Wrapping 3000000000 directly would give
    // 24064.
    EXPECT_EQ(0, ConvertCellValue<short>(3000000000.0));

    EXPECT_EQ(4294967295u, ConvertCellValue<unsigned int>(-1.0));
    EXPECT_EQ(0u, ConvertCellValue<unsigned int>(4294967296.5));
    EXPECT_EQ(0u, ConvertCellValue<unsigned int>(kInf));
    EXPECT_EQ(0u, ConvertCellValue<unsigned int>(-kInf));
    EXPECT_EQ(0u, ConvertCellValue<unsigned int>(9223372036854775808.0));
    EXPECT_EQ(std::numeric_limits<int>::min(), ConvertCellValue<int>(-kInf));
    EXPECT_EQ(std::numeric_limits<int>::min(), ConvertCellValue<int>(std::nanf("")));
    EXPECT_EQ(2147483647, ConvertCellValue<int>(2147483647.9));
    // Truncation makes this exactly the int minimum, which is in range; the result equals the
    // out-of-range one but is reached as an ordinary value.
    EXPECT_EQ(std::numeric_limits<int>::min(), ConvertCellValue<int>(-2147483648.9));
}

TEST(HxCellConversion, ToFloatRoundsToNearestEvenAndOverflowsToInfinity)
{
    EXPECT_EQ(4294967296.0f, ConvertCellValue<float>(4294967295u));
    // 2^24 + 1 lies midway between 16777216 and 16777218, and the tie goes down to the even
    // neighbour. The next line has a tie that goes up.
    EXPECT_EQ(16777216.0f, ConvertCellValue<float>(16777217));
    EXPECT_EQ(16777220.0f, ConvertCellValue<float>(16777219)); // tie goes to the even neighbour
    EXPECT_EQ(std::numeric_limits<float>::infinity(), ConvertCellValue<float>(1e300));
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), ConvertCellValue<float>(-1e300));
    EXPECT_TRUE(std::isnan(ConvertCellValue<float>(kNaN)));

    // The largest float and the first double beyond the halfway point to 2^128.
    const double halfway = 340282356779733661637539395458142568448.0;
    // The constant equals 2^128 - 2^103, midway between the largest float and 2^128. The double
    // just below it still rounds down to the largest float, while the tie itself rounds to
    // infinity.
    EXPECT_EQ(std::numeric_limits<float>::max(), ConvertCellValue<float>(std::nextafter(halfway, 0.0)));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), ConvertCellValue<float>(halfway));
    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(largest, ConvertCellValue<float>(static_cast<double>(largest)));
    EXPECT_EQ(0.1f, ConvertCellValue<float>(0.1));
    EXPECT_EQ(16777217.0, ConvertCellValue<double>(16777217));
}

TEST(HxCellConversion, CellTypesMapToTheirGdalTypes)
{
    // Types of equal width must not be swapped: the bits of -1 in a short would read as 65535
    // under GDT_UInt16.
    EXPECT_EQ(GDT_Byte, HxCellTraits<unsigned char>::gdalType);
    EXPECT_EQ(GDT_Int16, HxCellTraits<short>::gdalType);
    EXPECT_EQ(GDT_UInt16, HxCellTraits<unsigned short>::gdalType);
    EXPECT_EQ(GDT_Int32, HxCellTraits<int>::gdalType);
    EXPECT_EQ(GDT_UInt32, HxCellTraits<unsigned int>::gdalType);
    EXPECT_EQ(GDT_Float32, HxCellTraits<float>::gdalType);
    EXPECT_EQ(GDT_Float64, HxCellTraits<double>::gdalType);
}

TEST(HxCellConversion, BlocksConvertThroughTheGdalTypeChosenOnce)
{
    const float cells[3] = {-1.0f, 300.7f, 2.9f};
    unsigned char bytes[3] = {9, 9, 9};
    // Blocks must follow the same rule as single values: -1 wraps to 255, 300.7 to 44, and 2.9 is
    // cut to 2.
    ASSERT_TRUE(ConvertCellsToGDALType(cells, bytes, GDT_Byte, 3));
    EXPECT_EQ(255, bytes[0]);
    EXPECT_EQ(44, bytes[1]);
    EXPECT_EQ(2, bytes[2]);

    unsigned int words[3] = {};
    ASSERT_TRUE(ConvertCellsToGDALType(cells, words, GDT_UInt32, 3));
    EXPECT_EQ(4294967295u, words[0]);
    int ints[3] = {};
    ASSERT_TRUE(ConvertCellsToGDALType(cells, ints, GDT_Int32, 3));
    EXPECT_EQ(-1, ints[0]);

    const short band[2] = {-2, 40};
    unsigned int read[2] = {};
    // Here the GDAL type describes the source, and the cell type comes from the destination. The
    // -2 has to be read as signed before it wraps to 4294967294.
    ASSERT_TRUE(ConvertCellsFromGDALType(band, GDT_Int16, read, 2));
    EXPECT_EQ(4294967294u, read[0]);
    EXPECT_EQ(40u, read[1]);

    double untouched[1] = {7.0};
    // Types that match no cell type are refused in both directions, and the destination keeps its
    // 7.0, so a caller that ignores the result would go on with old data.
    EXPECT_FALSE(ConvertCellsToGDALType(cells, untouched, GDT_CFloat32, 1));
    EXPECT_FALSE(ConvertCellsFromGDALType(band, GDT_Unknown, untouched, 1));
    EXPECT_EQ(7.0, untouched[0]);
}

} // namespace HxCellConversionTests
