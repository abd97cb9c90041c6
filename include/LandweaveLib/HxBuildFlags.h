#pragma once

#include <string>

// The build flags of the translation unit that includes this header, as the load line of every
// library of the system lists them. Each library computes its own, so that a caller built with
// other flags than a library can tell: the helpers are local to each translation unit, since the
// loader would otherwise bind a library's call to the first module's copy (a program's, built with
// its own flags) wherever the compiler did not inline it.

#define HX_STRINGIFY_FLAG(name) #name " "

namespace LandweaveLib
{

static inline std::string CompiledPreprocessorFlags()
{
    return std::string()
#ifdef NDEBUG
           + HX_STRINGIFY_FLAG(NDEBUG)
#endif
#ifdef _DEBUG
           + HX_STRINGIFY_FLAG(_DEBUG)
#endif
#ifdef __linux__
           + HX_STRINGIFY_FLAG(__linux__)
#endif
#ifdef __x86_64__
           + HX_STRINGIFY_FLAG(__x86_64__)
#endif
#ifdef __OPTIMIZE__
           + HX_STRINGIFY_FLAG(__OPTIMIZE__)
#endif
#ifdef _GLIBCXX_ASSERTIONS
           + HX_STRINGIFY_FLAG(_GLIBCXX_ASSERTIONS)
#endif
#ifdef _GLIBCXX_DEBUG
           + HX_STRINGIFY_FLAG(_GLIBCXX_DEBUG)
#endif
#ifdef LANDWEAVE_SANITIZE
           + HX_STRINGIFY_FLAG(LANDWEAVE_SANITIZE)
#endif
        ;
}

/// The line a library writes to the debugger output when it is loaded: its file name, an optional
/// extra text, " was compiled with the preprocessor definitions (flags): ", the flags and a line end.
static inline std::string BuildFlagsLine(const std::string& fileName, const std::string& extra = std::string())
{
    return fileName + extra + " was compiled with the preprocessor definitions (flags): " +
           CompiledPreprocessorFlags() + "\n";
}

/// The file name (without folder) of the loaded module that contains `address`; empty when unknown.
std::string ModuleFileNameOf(const void* address);

} // namespace LandweaveLib
