#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace LandweaveSDK
{

/// A bounded excerpt of the lines a program writes, kept to be told again or quoted in a message:
/// its first `head` lines and its last `tail` lines, and between them, when lines were left out,
/// one line that says how many (`LeftOutLine`). However many lines the program writes, the excerpt
/// holds at most `head + tail + 1` of them. Not thread-safe.
class HxKeptLines
{
public:
    HxKeptLines(std::size_t head, std::size_t tail);

    /// Takes the next line of the program.
    void Add(std::string line);
    /// The lines kept, in the order written, with the left-out line in their place.
    std::vector<std::string> Lines() const;

    /// The line that stands for `count` lines left out: "[<count> lines left out]" ("line" for one).
    static std::string LeftOutLine(std::uint64_t count);

    /// `lines` cut in the middle, so that the lines kept, each counted with `overhead` bytes more,
    /// take at most `budget` bytes: as many of the first and the last lines as fit, the two ends
    /// kept alike by bytes, and one left-out line between them. A left-out line among `lines` is
    /// taken into the new one with the count it says. `lines` as they are when they fit; none when
    /// not even the left-out line fits.
    static std::vector<std::string> WithinBytes(const std::vector<std::string>& lines, std::size_t overhead,
                                                std::size_t budget);

private:
    std::size_t m_Head;
    std::size_t m_Tail;
    std::vector<std::string> m_First;
    std::deque<std::string> m_Last;
    std::uint64_t m_LeftOut = 0;
};

} // namespace LandweaveSDK
