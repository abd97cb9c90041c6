#pragma once

#include <string>

class HxMapLegend;

// Legend texts (class labels and units) as the windows show them (the legend list, the legend
// editor, a cell's class in the status bar and tool tips, the contingency table and the regional
// indicators), and as the editor stores a text typed for a legend. Legend files come from other
// programs as well, which write them in Latin-1: a label "For\xeat" is no UTF-8, and the text
// renderer would draw "For?t" and the editor's table an empty cell. A legend's texts keep their
// bytes in the legend and its file; only what is shown is decoded, so a file another program wrote
// stays as it was wherever the user changed nothing. No wx; any thread.

/// `stored` as UTF-8: as it is when it is UTF-8, else read as Latin-1 (every byte the character of
/// its code, "For\xeat" as "Forêt").
std::string HxShownLegendText(const std::string& stored);

/// Whether a label or the units of `legend` are no UTF-8: the legend's file was written in Latin-1.
bool HxLegendHoldsLatin1(const HxMapLegend& legend);

/// The bytes that store `typed` (UTF-8) in a legend: Latin-1 in a legend that holds Latin-1 texts,
/// when that reads back as `typed` (every character of it lies within Latin-1, and its bytes are no
/// UTF-8 of something else), so that the program that wrote the file reads the new label as well;
/// otherwise `typed` as it is. `HxShownLegendText` of the answer is `typed` for every UTF-8 text.
std::string HxStoredLegendText(const std::string& typed, bool latin1Legend);

/// The legend text stored for `typed` in place of `stored`: `stored` itself, bytes and all, while
/// `typed` is still the text shown for it; else `HxStoredLegendText`.
std::string HxEditedLegendText(const std::string& typed, const std::string& stored, bool latin1Legend);
