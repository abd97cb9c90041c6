#pragma once

#include <functional>
#include <string>

namespace LandweaveLib
{

/// Receives the lines written with `OutputDebugText`.
using HxDebugOutputSink = std::function<void(const std::string& line)>;

/// Writes one line of debugger output: the diagnostics that no user is meant to see (load lines of
/// the libraries, refused commands, unexpected exceptions on worker threads). The line goes to the
/// installed sink; without one it goes to stderr when the environment variable LANDWEAVE_DEBUG is
/// set, and nowhere otherwise. Callable from any thread.
void OutputDebugText(const std::string& line);

/// Installs a sink for the debugger output and returns the previous one; an empty sink restores
/// the default. Tests install one to capture the lines.
///
/// The sink is called without any lock of this seam held, so it may itself write debugger output
/// or install a sink; it may run on several threads at once, and a call that began before the sink
/// was replaced may still be running when this function returns. A sink therefore guards its own
/// state and keeps it alive for as long as any copy of the sink lives (for instance by sharing it).
HxDebugOutputSink SetDebugOutputSink(HxDebugOutputSink sink);

} // namespace LandweaveLib
