#include "HxGridHeaders.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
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

namespace
{

/// The widths of columns that share `available` pixels in proportion to `shares`, each at least its
/// minimum; none where the minimums do not fit, or where the columns that share would keep less than
/// half of their proportional widths.
std::optional<std::vector<int>> ShareWidth(const std::vector<double>& shares,
                                           const std::vector<int>& minimums, int available)
{
    const std::size_t count = shares.size();
    if (std::accumulate(minimums.begin(), minimums.end(), 0LL) > available)
        return std::nullopt;
    const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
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
    if (freeWeight > 0 && static_cast<double>(left) / freeWeight < 0.5 * available / total)
        return std::nullopt;
    std::vector<int> widths(count, 0);
    int used = 0;
    std::size_t last = count - 1;
    for (std::size_t c = 0; c < count; ++c)
    {
        widths[c] = fixed[c]
                        ? minimums[c]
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

} // namespace

std::vector<int> FitColumnWidths(const std::vector<int>& weights, const std::vector<HxHeaderNeed>& needs,
                                 int available)
{
    const std::size_t count = weights.size();
    if (count == 0)
        return {};
    std::vector<double> shares(count);
    for (std::size_t c = 0; c < count; ++c)
        shares[c] = std::max(weights[c], 1);
    std::vector<int> lines(count, 0);
    std::vector<int> words(count, 0);
    for (std::size_t c = 0; c < count && c < needs.size(); ++c)
    {
        lines[c] = needs[c].line;
        words[c] = needs[c].word;
    }
    if (std::optional<std::vector<int>> widths = ShareWidth(shares, lines, available))
        return *widths;
    if (std::optional<std::vector<int>> widths = ShareWidth(shares, words, available))
        return *widths;
    const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
    std::vector<int> widths(count, 0);
    for (std::size_t c = 0; c < count; ++c)
        widths[c] = std::max({words[c], static_cast<int>(shares[c] * available / total), 1});
    return widths;
}

} // namespace Parcelia
