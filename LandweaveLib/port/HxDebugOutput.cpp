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
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink())
    {
        Sink()(line);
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
