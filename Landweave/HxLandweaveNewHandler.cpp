#include "HxLandweaveNewHandler.h"

#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxMessageBox.h"

#include <cstdio>
#include <cstdlib>

const char* const HxMemoryAllocationErrorText = "Memory allocation error.\nThis can happen if you are using "
                                                "an application with large maps that does not use "
                                                "the large map support, or if you have a lot of map windows "
                                                "open at the same time.\nThe application will now "
                                                "close.";

namespace
{
HxNewHandlerParts g_Parts;
int g_Depth = 0;

/// Keeps the depth raised while the handler works, also when a test's exit part throws.
class DepthGuard
{
public:
    DepthGuard() { ++g_Depth; }
    ~DepthGuard() { --g_Depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

bool FreeMemory()
{
    return g_Parts.freeMemory ? g_Parts.freeMemory()
                              : LandweaveLib::IO::HxMemoryMappedTemporaryFile::FreeMemory();
}

void ShowOutOfMemoryError(const std::string& text)
{
    if (g_Parts.showError)
    {
        g_Parts.showError(text);
        return;
    }
    // The box needs memory itself and may not come up; the same text goes to stderr first.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    LandweaveLib::UI::ShowMessageBox(text, "Landweave",
                                     LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
}

void Exit(int code)
{
    if (g_Parts.exit)
    {
        g_Parts.exit(code);
        return;
    }
    // Without memory, handlers that run at a normal exit could fail again.
    std::_Exit(code);
}
} // namespace

HxNewHandlerParts SetNewHandlerParts(HxNewHandlerParts parts)
{
    HxNewHandlerParts previous = std::move(g_Parts);
    g_Parts = std::move(parts);
    return previous;
}

int LandweaveNewHandler(std::size_t)
{
    if (g_Depth > 0)
    {
        DepthGuard guard;
        // A box that itself runs out of memory would come back here once more: then only exit.
        if (g_Depth == 2)
            ShowOutOfMemoryError("Recursive call of LandweaveNewHandler. Exiting.");
        Exit(1);
        return 0;
    }
    DepthGuard guard;
    if (FreeMemory())
        return 1;
    ShowOutOfMemoryError(HxMemoryAllocationErrorText);
    Exit(1);
    return 0;
}
