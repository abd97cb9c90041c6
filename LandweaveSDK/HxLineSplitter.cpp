/*
 * Feed gathers bytes in m_Line up to a line end or the size limit, and EndLine hands them on.
 * State lives between calls only in m_Line, so a line may span many pieces; Finish must follow the
 * last piece.
 */
#include "HxLineSplitter.h"

#include <algorithm>
#include <utility>

// At least 4, because EndFullLine may hold back 3 bytes: a full line then still gives up one byte,
// and Feed has room to go on.
HxLineSplitter::HxLineSplitter(std::size_t maxLineBytes)
    : m_MaxLineBytes(std::max<std::size_t>(maxLineBytes, 4))
{
}

void HxLineSplitter::Feed(const char* text, std::size_t size, const Sink& sink)
{
    const char* const end = text + size;
    while (text < end)
    {
        const char* const stop = std::find_if(text, end, [](char c) { return c == '\n' || c == '\r'; });
        while (text < stop)
        {
            const std::size_t take =
                std::min(m_MaxLineBytes - m_Line.size(), static_cast<std::size_t>(stop - text));
            m_Line.append(text, take);
            text += take;
            if (m_Line.size() >= m_MaxLineBytes)
                EndFullLine(sink);
        }
        if (stop < end)
        {
            EndLine(sink);
            // For CR LF the CR ends the line and the LF then ends an empty one, which EndLine
            // drops.
            ++text;
        }
    }
}

void HxLineSplitter::Finish(const Sink& sink)
{
    EndLine(sink);
}

void HxLineSplitter::EndLine(const Sink& sink)
{
    std::string line;
    // m_Line is emptied before the sink runs, so a sink that throws does not leave the line to be
    // passed again.
    line.swap(m_Line);
    if (line.find_first_not_of(" \t") != std::string::npos)
        sink(std::move(line));
}

void HxLineSplitter::EndFullLine(const Sink& sink)
{
    // A UTF-8 sequence whose lead byte lies in the last three bytes and whose continuation bytes
    // have not all come yet starts the next piece, so that no character is split in two.
    std::size_t cut = m_Line.size();
    for (std::size_t back = 1; back <= 3; ++back)
    {
        const auto c = static_cast<unsigned char>(m_Line[m_Line.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                                   : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4 ? 4
                                                            : 1;
        // With E2 82 at the end, 82 is skipped and E2 is found at back = 2; its length 3 exceeds
        // 2, so both bytes move to the next piece.
        if (length > back)
            cut = m_Line.size() - back;
        break;
    }
    std::string rest = m_Line.substr(cut);
    m_Line.resize(cut);
    EndLine(sink);
    m_Line = std::move(rest);
}
