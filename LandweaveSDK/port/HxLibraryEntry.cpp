// What the framework library does when it is loaded into a process.

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDebugOutput.h"

namespace
{
void Anchor() {}

/// Writes the library's own file name and build flags to the debugger output, once per load. The
/// flags are only reported: callers built with other flags are not refused.
struct LibraryEntry
{
    LibraryEntry()
    {
        LandweaveLib::OutputDebugText(LandweaveLib::BuildFlagsLine(
            LandweaveLib::ModuleFileNameOf(reinterpret_cast<const void*>(&Anchor))));
    }
};

const LibraryEntry g_LibraryEntry;
} // namespace
