#pragma once

#include <cstddef>
#include <functional>
#include <string>

/// The process's out-of-memory handler, installed with `CNewHandlerInstaller` when the application
/// object is made. It serves `operator new` only: a failed `malloc` never reaches it. The standard
/// handler cannot learn the size that failed, so it is called with 0.
///
/// First it asks the tiled raster maps to release tiles they do not use; when something was freed it
/// answers 1 and the allocation is tried again. When nothing was freed it shows the memory message
/// as an error box (and on stderr) and ends the process with exit code 1. Entered again while it
/// runs, it shows "Recursive call of LandweaveNewHandler. Exiting." and ends the process alike.
int LandweaveNewHandler(std::size_t size);

/// The parts of `LandweaveNewHandler` that reach outside: releasing memory, telling the user, ending
/// the process. Tests replace them; an empty part keeps its default.
struct HxNewHandlerParts
{
    std::function<bool()> freeMemory;
    std::function<void(const std::string& text)> showError;
    std::function<void(int exitCode)> exit;
};

/// Installs `parts` and returns those installed before. Not thread-safe: for tests and start-up.
HxNewHandlerParts SetNewHandlerParts(HxNewHandlerParts parts);

/// The message shown when memory runs out and nothing can be freed.
extern const char* const HxMemoryAllocationErrorText;
