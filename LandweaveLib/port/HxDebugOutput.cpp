#include "LandweaveLib/HxDebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace LandweaveLib
{
namespace
{
std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

HxDebugOutputSink& Sink()
{
    static HxDebugOutputSink sink;
    return sink;
}
} // namespace

void OutputDebugText(const std::string& line)
{
    // The sink is called on a copy taken under the lock and outside it: a sink that writes debugger
    // output itself, installs another sink or waits for a thread that writes would otherwise wait
    // for the lock it holds.
    HxDebugOutputSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink)
    {
        sink(line);
        return;
    }
    if (std::getenv("LANDWEAVE_DEBUG") != nullptr)
    {
        std::fprintf(stderr, "%s%s", line.c_str(), (!line.empty() && line.back() == '\n') ? "" : "\n");
    }
}

HxDebugOutputSink SetDebugOutputSink(HxDebugOutputSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    HxDebugOutputSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

} // namespace LandweaveLib
