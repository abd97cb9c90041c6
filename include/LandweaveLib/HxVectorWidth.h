#pragma once

// Which vector instructions the process's kernels use, and the one way a kernel is run with them.
// Header-only, so that programs that link nothing of the library (the allocation program) choose
// their kernels as the library does.

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace LandweaveLib
{

/// The vector instructions a kernel may be built for, narrowest first. `Plain` is what the build
/// targets for every x86-64 processor (SSE2, 128-bit registers); `Avx2` adds 256-bit registers;
/// `Avx512` adds 512-bit ones with the F, DQ and VL extensions.
enum class VectorWidth
{
    Plain,
    Avx2,
    Avx512
};

/// The environment variable that forces the plain kernels on the whole process when set to anything
/// but "" or "0": what a processor without the wider instructions runs, on one that has them. It is
/// read once, at the first kernel a library runs; setting it later changes nothing.
constexpr const char* PlainVectorsVariable = "LANDWEAVE_PLAIN_VECTORS";

/// The width a process uses: the widest its processor runs (`avx2`, `avx512`: whether it runs those),
/// or `Plain` where `plainVectors`, the value of `PlainVectorsVariable` (null when it is not set),
/// asks for it.
inline VectorWidth ChooseVectorWidth(const char* plainVectors, bool avx2, bool avx512)
{
    if (plainVectors != nullptr && plainVectors[0] != '\0' && std::strcmp(plainVectors, "0") != 0)
        return VectorWidth::Plain;
    if (avx2 && avx512)
        return VectorWidth::Avx512;
    return avx2 ? VectorWidth::Avx2 : VectorWidth::Plain;
}

/// The vector width this process uses, decided at the first call from the processor and the
/// environment. Any thread may call it.
inline VectorWidth ProcessVectorWidth()
{
    static const VectorWidth width = ChooseVectorWidth(
        std::getenv(PlainVectorsVariable), __builtin_cpu_supports("avx2"),
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"));
    return width;
}

/// A vector width as a type, which `RunWide` hands to a pass.
template <VectorWidth Width> using VectorWidthConstant = std::integral_constant<VectorWidth, Width>;

/// Marks a pass given to `RunWide`: it must be put inline where `RunWide` calls it, or it runs as built
/// for the plain width, whatever the width.
#define LANDWEAVE_VECTOR_PASS __attribute__((always_inline))

namespace VectorDetail
{

template <class Pass> __attribute__((target("avx2"))) void RunBuiltForAvx2(const Pass& pass)
{
    pass(VectorWidthConstant<VectorWidth::Avx2>());
}

template <class Pass> __attribute__((target("avx512f,avx512dq,avx512vl"))) void RunBuiltForAvx512(const Pass& pass)
{
    pass(VectorWidthConstant<VectorWidth::Avx512>());
}

} // namespace VectorDetail

/// Runs `pass(width)`, `width` the `VectorWidthConstant` of the width the process uses but at most
/// `Widest`, with all of the pass (marked `LANDWEAVE_VECTOR_PASS`) built for that width. A pass reads
/// `width` where it calls kernels of its own for a width. A loop that stores through a pointer best
/// stands in a function that the pass calls with the values it captured: in the pass itself a store
/// might be one to a captured value, which is then read again at every step. AVX2 brings no fused multiply-add, so a pass
/// built for it rounds every operation as the plain build does; AVX-512 brings it, and a compiler may
/// contract a multiplication and an addition into one there, so only a pass without such sums asks
/// for `Avx512`.
template <VectorWidth Widest = VectorWidth::Avx2, class Pass> void RunWide(const Pass& pass)
{
    const VectorWidth width = ProcessVectorWidth();
    if constexpr (Widest >= VectorWidth::Avx512)
        if (width >= VectorWidth::Avx512)
            return VectorDetail::RunBuiltForAvx512(pass);
    if constexpr (Widest >= VectorWidth::Avx2)
        if (width >= VectorWidth::Avx2)
            return VectorDetail::RunBuiltForAvx2(pass);
    pass(VectorWidthConstant<VectorWidth::Plain>());
}

} // namespace LandweaveLib
