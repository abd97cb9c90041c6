#pragma once

#include <gdal.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace LandweaveLib::MapData
{

/// The GDAL data type that holds a cell type's values, for the seven cell types of raster maps.
template <class T> struct HxCellTraits;
template <> struct HxCellTraits<unsigned char>
{
    static constexpr GDALDataType gdalType = GDT_Byte;
};
template <> struct HxCellTraits<unsigned short>
{
    static constexpr GDALDataType gdalType = GDT_UInt16;
};
template <> struct HxCellTraits<short>
{
    static constexpr GDALDataType gdalType = GDT_Int16;
};
template <> struct HxCellTraits<unsigned int>
{
    static constexpr GDALDataType gdalType = GDT_UInt32;
};
template <> struct HxCellTraits<int>
{
    static constexpr GDALDataType gdalType = GDT_Int32;
};
template <> struct HxCellTraits<float>
{
    static constexpr GDALDataType gdalType = GDT_Float32;
};
template <> struct HxCellTraits<double>
{
    static constexpr GDALDataType gdalType = GDT_Float64;
};

namespace detail
{
template <class T>
inline constexpr bool IsCellType =
    std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> || std::is_same_v<T, short> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
    std::is_same_v<T, double>;

/// The integer type `Target` whose bit pattern is the low bits of `bits`. Written out, because
/// converting an out-of-range value to a signed type is only implementation-defined before C++20.
template <class Target> inline Target FromLowBits(uint32_t bits)
{
    if constexpr (std::is_unsigned_v<Target>)
    {
        return static_cast<Target>(bits);
    }
    else
    {
        constexpr unsigned width = sizeof(Target) * 8;
        constexpr int64_t modulus = int64_t(1) << width;
        const int64_t low = static_cast<int64_t>(bits) & (modulus - 1);
        return static_cast<Target>(low >= modulus / 2 ? low - modulus : low);
    }
}

/// A floating-point value truncated toward zero to 32 bits; NaN and values whose truncation lies
/// outside the range of int give the smallest int, as the x87 and SSE conversions do.
inline int32_t TruncateToInt32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

/// A floating-point value truncated toward zero to 64 bits and reduced to its low 32 bits; NaN,
/// infinities and magnitudes of 2^63 or more give 0.
inline uint32_t TruncateToUInt32(double value)
{
    if (value > -9223372036854775808.0 && value < 9223372036854775808.0)
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
    return 0;
}

/// The nearest float, ties to even; magnitudes that round beyond the largest float give infinity.
inline float NarrowToFloat(double value)
{
    // Halfway between the largest float and 2^128: from here on the rounding leaves the range.
    constexpr double overflow = 340282356779733661637539395458142568448.0;
    if (value >= overflow)
        return std::numeric_limits<float>::infinity();
    if (value <= -overflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
} // namespace detail

/// The one value conversion between the cell types of raster maps and the data types of raster
/// files. Integers wrap modulo 2^width of the target; floating-point values become integers by
/// truncation toward zero, an out-of-range value giving the fixed results below; nothing is clamped
/// and no-data values are converted like any other value.
///
/// - float or double to int: NaN and truncations outside int give −2147483648;
/// - float or double to short, unsigned short or unsigned char: the low bits of that int;
/// - float or double to unsigned int: the low 32 bits of the truncation to a 64-bit integer; NaN,
///   infinities and magnitudes of 2^63 or more give 0;
/// - to float: the nearest value, ties to even; overflow gives infinity of the same sign.
///
/// Every result is defined: no conversion that C++ leaves undefined is ever made.
template <class Target, class Source> inline Target ConvertCellValue(Source value)
{
    static_assert(detail::IsCellType<Target> && detail::IsCellType<Source>, "not a cell type");
    if constexpr (std::is_same_v<Target, Source>)
    {
        return value;
    }
    else if constexpr (std::is_same_v<Target, double>)
    {
        return static_cast<double>(value);
    }
    else if constexpr (std::is_same_v<Target, float>)
    {
        if constexpr (std::is_same_v<Source, double>)
            return detail::NarrowToFloat(value);
        else if constexpr (std::is_same_v<Source, unsigned int>)
            return static_cast<float>(static_cast<double>(value));
        else
            return static_cast<float>(value);
    }
    else if constexpr (std::is_integral_v<Source>)
    {
        // Widening to 32 bits extends the sign of signed sources and zero-extends unsigned ones.
        using Wide = std::conditional_t<std::is_signed_v<Source>, int32_t, uint32_t>;
        return detail::FromLowBits<Target>(static_cast<uint32_t>(static_cast<Wide>(value)));
    }
    else if constexpr (std::is_same_v<Target, unsigned int>)
    {
        return detail::TruncateToUInt32(static_cast<double>(value));
    }
    else
    {
        return detail::FromLowBits<Target>(
            static_cast<uint32_t>(detail::TruncateToInt32(static_cast<double>(value))));
    }
}

/// Converts `count` values with `ConvertCellValue`; values of the same type are copied as they are.
template <class Target, class Source>
inline void ConvertCells(const Source* source, Target* target, std::size_t count)
{
    if constexpr (std::is_same_v<Target, Source>)
    {
        if (count > 0)
            std::memcpy(target, source, count * sizeof(Target));
    }
    else
    {
        for (std::size_t i = 0; i < count; ++i)
            target[i] = ConvertCellValue<Target>(source[i]);
    }
}

/// Converts `count` cells of type T into a buffer of the GDAL data type `type`, choosing the element
/// type once. Answers false, writing nothing, for a type that is not one of the seven cell types.
template <class T>
bool ConvertCellsToGDALType(const T* cells, void* buffer, GDALDataType type, std::size_t count)
{
    switch (type)
    {
    case GDT_Byte:
        ConvertCells(cells, static_cast<unsigned char*>(buffer), count);
        return true;
    case GDT_UInt16:
        ConvertCells(cells, static_cast<unsigned short*>(buffer), count);
        return true;
    case GDT_Int16:
        ConvertCells(cells, static_cast<short*>(buffer), count);
        return true;
    case GDT_UInt32:
        ConvertCells(cells, static_cast<unsigned int*>(buffer), count);
        return true;
    case GDT_Int32:
        ConvertCells(cells, static_cast<int*>(buffer), count);
        return true;
    case GDT_Float32:
        ConvertCells(cells, static_cast<float*>(buffer), count);
        return true;
    case GDT_Float64:
        ConvertCells(cells, static_cast<double*>(buffer), count);
        return true;
    default:
        return false;
    }
}

/// Converts `count` values of the GDAL data type `type` into cells of type T, choosing the element
/// type once. Answers false, writing nothing, for a type that is not one of the seven cell types.
template <class T>
bool ConvertCellsFromGDALType(const void* buffer, GDALDataType type, T* cells, std::size_t count)
{
    switch (type)
    {
    case GDT_Byte:
        ConvertCells(static_cast<const unsigned char*>(buffer), cells, count);
        return true;
    case GDT_UInt16:
        ConvertCells(static_cast<const unsigned short*>(buffer), cells, count);
        return true;
    case GDT_Int16:
        ConvertCells(static_cast<const short*>(buffer), cells, count);
        return true;
    case GDT_UInt32:
        ConvertCells(static_cast<const unsigned int*>(buffer), cells, count);
        return true;
    case GDT_Int32:
        ConvertCells(static_cast<const int*>(buffer), cells, count);
        return true;
    case GDT_Float32:
        ConvertCells(static_cast<const float*>(buffer), cells, count);
        return true;
    case GDT_Float64:
        ConvertCells(static_cast<const double*>(buffer), cells, count);
        return true;
    default:
        return false;
    }
}

} // namespace LandweaveLib::MapData
