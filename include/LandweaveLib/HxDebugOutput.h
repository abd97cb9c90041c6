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
HxDebugOutputSink SetDebugOutputSink(HxDebugOutputSink sink);

} // namespace LandweaveLib
