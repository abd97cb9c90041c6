#pragma once

// Checks that the plug-in grids of a page show their column headers whole.

#include "HxBCGPGridCtrl.h"

#include <gtest/gtest.h>

#include <wx/window.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace ParceliaUITest
{

/// Every plug-in grid inside `window`, in the order of the window tree.
inline std::vector<Parcelia::HxBCGPGridCtrl*> GridsOf(wxWindow& window)
{
    std::vector<Parcelia::HxBCGPGridCtrl*> grids;
    if (auto* grid = dynamic_cast<Parcelia::HxBCGPGridCtrl*>(&window))
        grids.push_back(grid);
    for (wxWindow* child : window.GetChildren())
        for (Parcelia::HxBCGPGridCtrl* grid : GridsOf(*child))
            grids.push_back(grid);
    return grids;
}

/// `text`'s words joined by single spaces.
inline std::string HeaderWords(const std::string& text)
{
    std::istringstream stream(text);
    std::string word;
    std::string words;
    while (stream >> word)
        words += (words.empty() ? "" : " ") + word;
    return words;
}

/// Whether every shown column header of `grid` shows its text whole: its lines hold every word of
/// the text and nothing else (no ellipsis), each line fits inside the header's 2-pixel border, and
/// the header row is high enough for the most lines. Answers the most lines a header takes; 0 for a
/// grid whose header row is hidden.
inline std::size_t ExpectWholeColumnHeaders(Parcelia::HxBCGPGridCtrl& grid, const std::string& where)
{
    if (grid.GetColLabelSize() <= 0)
        return 0;
    const wxFont font = grid.GetLabelFont();
    int width = 0;
    int lineHeight = 0;
    grid.GetTextExtent("Hg", &width, &lineHeight, nullptr, nullptr, &font);
    std::size_t most = 0;
    for (int col = 0; col < grid.GetNumberCols(); ++col)
    {
        if (grid.GetColSize(col) <= 0)
            continue;
        const std::string label = grid.GetColLabelValue(col).utf8_string();
        const std::vector<std::string> lines = grid.GetColumnHeaderLines(col);
        std::string shown;
        for (const std::string& line : lines)
        {
            int lineWidth = 0;
            int height = 0;
            grid.GetTextExtent(wxString::FromUTF8(line), &lineWidth, &height, nullptr, nullptr, &font);
            EXPECT_LE(lineWidth, grid.GetColSize(col) - 4) << where << ": \"" << line << "\" of \"" << label
                                                           << "\" in a column of " << grid.GetColSize(col);
            shown += (shown.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(shown, HeaderWords(label)) << where;
        if (!label.empty())
            most = std::max(most, lines.size());
    }
    EXPECT_GE(grid.GetColLabelSize() - 4, static_cast<int>(most) * lineHeight)
        << where << ": " << most << " lines";
    return most;
}

} // namespace ParceliaUITest
