#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Parcelia
{

/// The width in pixels that a text takes in the font it is drawn with.
using HxTextMeasure = std::function<int(const std::string&)>;

/// `text` broken at its spaces into lines of at most `width` pixels, each line as many words as fit;
/// a word wider than `width` stands alone on its line, whole. One line, empty, for an empty text.
std::vector<std::string> WrapHeaderText(const std::string& text, int width, const HxTextMeasure& measure);

/// The width `text`'s widest word takes, in pixels.
int WidestHeaderWord(const std::string& text, const HxTextMeasure& measure);

/// What the header of one column needs, in pixels: `line` to show its text on one line, `word` to show
/// its widest word (the text wrapped onto more lines). Both 0 for a column without header text.
struct HxHeaderNeed
{
    int line = 0;
    int word = 0;
};

/// The widths of columns that share `available` pixels in proportion to `weights` (each above 0),
/// where each column is at least as wide as its header needs: on one line where every header fits so,
/// otherwise as wide as the widest word of its header. A column that its share would make narrower is
/// given what its header needs and the others share what is left, still in proportion, as long as
/// they keep at least half of their shares; where they would not, the headers break onto lines
/// instead, and where even that leaves too little, each column takes its share or its widest word,
/// whichever is wider, and the columns together are wider than `available` (the grid scrolls
/// sideways). The widths add up to `available` otherwise.
std::vector<int> FitColumnWidths(const std::vector<int>& weights, const std::vector<HxHeaderNeed>& needs,
                                 int available);

} // namespace Parcelia
