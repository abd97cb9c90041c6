#pragma once

#include <string>

namespace LandweaveLib::Port
{

/// Opens `file` in the desktop's viewer for its type through xdg-open, found on PATH. The viewer is
/// started detached, in a session of its own, so that it outlives the caller and the program; no
/// child is left for the program to reap. Answers false when there is no xdg-open or it could not
/// be started; the viewer's own success is not known.
[[nodiscard]] bool OpenInDesktopViewer(const std::string& file);

} // namespace LandweaveLib::Port
