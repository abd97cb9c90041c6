/*
 * Shortens a list of lines to its beginning and end, with one line between them that tells how
 * many were dropped. Add does so by number as lines arrive, while WithinBytes does so by size on a
 * finished list. WithinBytes recognises a count line already present, so the result of Lines can
 * be passed to it and the counts add up.
 */
#include "LandweaveSDK/HxKeptLines.h"

#include <limits>
#include <optional>
#include <utility>

namespace LandweaveSDK
{

namespace
{
/// The count that `line` says when it is a left-out line as `LeftOutLine` writes it; none otherwise.
std::optional<std::uint64_t> LeftOutCount(const std::string& line)
{
    if (line.size() < 2 || line[0] != '[')
        return std::nullopt;
    std::uint64_t count = 0;
    std::size_t at = 1;
    // Nineteen digits at most: 9999999999999999999 still fits 64 bits, while a twentieth digit
    // could overflow.
    for (; at < line.size() && at <= 19 && line[at] >= '0' && line[at] <= '9'; ++at)
        count = count * 10 + static_cast<std::uint64_t>(line[at] - '0');
    // Writing the count anew and comparing rejects near misses such as "[1 lines left out]" or
    // "[07 lines left out]".
    if (at == 1 || line != HxKeptLines::LeftOutLine(count))
        return std::nullopt;
    return count;
}
} // namespace

HxKeptLines::HxKeptLines(std::size_t head, std::size_t tail) : m_Head(head), m_Tail(tail) {}

void HxKeptLines::Add(std::string line)
{
    if (m_First.size() < m_Head)
    {
        m_First.push_back(std::move(line));
        return;
    }
    // Without a tail, the size test below would hold for an empty m_Last and pop from nothing.
    if (m_Tail == 0)
    {
        ++m_LeftOut;
        return;
    }
    if (m_Last.size() == m_Tail)
    {
        m_Last.pop_front();
        ++m_LeftOut;
    }
    m_Last.push_back(std::move(line));
}

std::vector<std::string> HxKeptLines::Lines() const
{
    std::vector<std::string> lines = m_First;
    if (m_LeftOut > 0)
        lines.push_back(LeftOutLine(m_LeftOut));
    lines.insert(lines.end(), m_Last.begin(), m_Last.end());
    return lines;
}

std::string HxKeptLines::LeftOutLine(std::uint64_t count)
{
    return "[" + std::to_string(count) + (count == 1 ? " line" : " lines") + " left out]";
}

std::vector<std::string> HxKeptLines::WithinBytes(const std::vector<std::string>& lines, std::size_t overhead,
                                                  std::size_t budget)
{
    std::size_t total = 0;
    for (const std::string& line : lines)
        total += overhead + line.size();
    if (total <= budget)
        return lines;
    // Reserved for the widest count, 20 digits, because the real count is known only once both
    // ends are chosen.
    const std::size_t leftOutBytes = overhead + LeftOutLine(std::numeric_limits<std::uint64_t>::max()).size();
    if (leftOutBytes > budget)
        return {};
    std::size_t room = budget - leftOutBytes;

    // A left-out line already there falls into the part left out, so that one line tells the count.
    std::size_t frontEnd = lines.size();
    std::size_t backStart = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (LeftOutCount(lines[k]))
        {
            frontEnd = k;
            backStart = k + 1;
            break;
        }
    std::size_t front = 0;
    std::size_t back = lines.size();
    std::size_t frontBytes = 0;
    std::size_t backBytes = 0;
    // An end whose next line does not fit takes no more: the other end may still take shorter ones.
    bool frontFull = false;
    bool backFull = false;
    // Each pass takes a line or closes an end; the end with fewer bytes goes first, the front on a
    // tie. With no overhead, budget 137 and lines of 40, 30, 50 and 20 bytes, room is 100: the
    // front takes 40, the back 20, the 50 does not fit, the front takes 30, and only the 50 is
    // left out.
    for (;;)
    {
        const bool frontOpen = !frontFull && front < back && front < frontEnd;
        const bool backOpen = !backFull && front < back && back > backStart;
        const bool takeFront = frontOpen && (!backOpen || frontBytes <= backBytes);
        if (!takeFront && !backOpen)
            break;
        const std::size_t bytes = overhead + lines[takeFront ? front : back - 1].size();
        if (bytes > room)
        {
            (takeFront ? frontFull : backFull) = true;
            continue;
        }
        room -= bytes;
        if (takeFront)
        {
            frontBytes += bytes;
            ++front;
        }
        else
        {
            backBytes += bytes;
            --back;
        }
    }

    std::uint64_t leftOut = 0;
    // A count line in the gap adds its own number: two plain lines and "[5 lines left out]" give
    // 7.
    for (std::size_t k = front; k < back; ++k)
        leftOut += LeftOutCount(lines[k]).value_or(1);
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(front));
    kept.push_back(LeftOutLine(leftOut));
    kept.insert(kept.end(), lines.begin() + static_cast<std::ptrdiff_t>(back), lines.end());
    return kept;
}

} // namespace LandweaveSDK
