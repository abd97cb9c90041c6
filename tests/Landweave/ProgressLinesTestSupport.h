#pragma once

// What the tests of the progress details share: the details' text as the details window makes it
// from what it takes of the line queue, and the lines of such a text without their stamps.

#include "HxProgressLines.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace ProgressLinesTest
{

/// `shown`, the details' text whose first lines end at `headEnd`, after the window thread took
/// `update`, as the details window applies it.
inline void Apply(const HxProgressLineQueue::Update& update, std::string& shown, std::size_t& headEnd)
{
    if (!update.head.empty())
    {
        shown += update.head;
        headEnd = shown.size();
    }
    if (update.replaceTail)
        shown.resize(headEnd);
    shown += update.tail;
}

/// The lines of `text` without their stamps (what comes before the first tab) and without a CR at
/// their end; a line without a stamp (the left-out line) as it is.
inline std::vector<std::string> Unstamped(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return lines;
}

} // namespace ProgressLinesTest
