#pragma once

#include <string>
#include <vector>

namespace LandweaveLib
{

/// Starts `program` (a path, run as it is: no shell, no search on PATH) with `arguments`, detached in
/// a session of its own, and returns without waiting: the program outlives the caller and leaves no
/// child for it to reap. Answers false when it could not be started (no such file, not executable),
/// with the system's reason in `reason` when one is given; what the program does afterwards is not
/// known.
[[nodiscard]] bool StartProgramDetached(const std::string& program, const std::vector<std::string>& arguments = {},
                                        std::string* reason = nullptr);

} // namespace LandweaveLib
