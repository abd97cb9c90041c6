#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LandweaveFuzz
{

/// The input as text, bytes unchanged (NUL bytes included).
inline std::string Text(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

/// `text` cut at every occurrence of `separator`; always at least one part.
std::vector<std::string> Split(const std::string& text, const std::string& separator);

/// A folder of the fuzzing process under the temporary folder (scripts/fuzz points TMPDIR into the
/// build folder), made on first use and removed when the process ends normally. Inputs that a
/// reader takes from a file are written into it.
const std::string& ProcessFolder();

/// Writes `content` to `name` inside `ProcessFolder()`, replacing what was there, and answers the
/// full path.
std::string WriteInputFile(const std::string& name, const std::string& content);

} // namespace LandweaveFuzz
