#include "HxGridHeaders.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

namespace Parcelia
{

namespace
{

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

} // namespace

std::vector<std::string> WrapHeaderText(const std::string& text, int width, const HxTextMeasure& measure)
{
    const std::vector<std::string> words = SplitWords(text);
    if (words.empty())
        return {std::string()};
    std::vector<std::string> lines{words.front()};
    for (std::size_t w = 1; w < words.size(); ++w)
    {
        const std::string joined = lines.back() + ' ' + words[w];
        if (measure(joined) <= width)
            lines.back() = joined;
        else
            lines.push_back(words[w]);
    }
    return lines;
}

int WidestHeaderWord(const std::string& text, const HxTextMeasure& measure)
{
    int widest = 0;
    for (const std::string& word : SplitWords(text))
        widest = std::max(widest, measure(word));
    return widest;
}

std::vector<int> FitColumnWidths(const std::vector<int>& weights, const std::vector<HxHeaderNeed>& needs,
                                 int available)
{
    const std::size_t count = weights.size();
    std::vector<int> widths(count, 0);
    if (count == 0)
        return widths;
    std::vector<double> shares(count);
    for (std::size_t c = 0; c < count; ++c)
        shares[c] = std::max(weights[c], 1);
    std::vector<int> minimums(count, 0);
    long long lines = 0;
    long long words = 0;
    for (std::size_t c = 0; c < count && c < needs.size(); ++c)
    {
        lines += needs[c].line;
        words += needs[c].word;
    }
    const bool oneLine = lines <= available;
    for (std::size_t c = 0; c < count && c < needs.size(); ++c)
        minimums[c] = oneLine ? needs[c].line : needs[c].word;

    if (!oneLine && words > available)
    {
        const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
        for (std::size_t c = 0; c < count; ++c)
            widths[c] = std::max({minimums[c], static_cast<int>(shares[c] * available / total), 1});
        return widths;
    }

    // A column given its minimum leaves less to share, so that the others' shares only shrink: every
    // column whose share falls below its minimum can be fixed at once.
    std::vector<bool> fixed(count, false);
    double freeWeight = 0;
    long long left = available;
    for (;;)
    {
        freeWeight = 0;
        left = available;
        for (std::size_t c = 0; c < count; ++c)
            if (fixed[c])
                left -= minimums[c];
            else
                freeWeight += shares[c];
        bool changed = false;
        for (std::size_t c = 0; c < count && freeWeight > 0; ++c)
            if (!fixed[c] && shares[c] * static_cast<double>(left) / freeWeight < minimums[c])
            {
                fixed[c] = true;
                changed = true;
            }
        if (!changed)
            break;
    }
    int used = 0;
    std::size_t last = count - 1;
    for (std::size_t c = 0; c < count; ++c)
    {
        widths[c] = fixed[c] ? minimums[c]
                             : static_cast<int>(std::floor(shares[c] * static_cast<double>(left) / freeWeight));
        used += widths[c];
        if (!fixed[c])
            last = c;
    }
    // What rounding left over goes to the last column that shares.
    widths[last] += std::max(available - used, 0);
    for (int& width : widths)
        width = std::max(width, 1);
    return widths;
}

} // namespace Parcelia
