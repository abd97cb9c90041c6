/*
 * Writes a raster map as ASCII grid text, with the cells given as a function of row and column, so
 * that a test can state its input in one expression.
 */
#pragma once

#include "LandweaveTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace GridsiftTest
{

using Cells = std::function<double(uint32_t, uint32_t)>;

/// Writes an Arc/Info ASCII grid of `rows` x `cols` cells to `path`, with an optional no-data value.
inline std::string WriteGrid(const std::string& path, uint32_t rows, uint32_t cols, const Cells& value,
                             std::optional<double> noData = std::nullopt)
{
    std::string text = "ncols " + std::to_string(cols) + "\nnrows " + std::to_string(rows) +
                       "\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    if (noData)
        text += "NODATA_value " + std::to_string(*noData) + "\n";
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t col = 0; col < cols; ++col)
        {
            char cell[64];
            // Seventeen significant digits let a double be read back unchanged; the blank after
            // each number keeps it apart from the next, so 2 becomes "2 ".
            std::snprintf(cell, sizeof cell, "%.17g ", value(row, col));
            text += cell;
        }
        text += "\n";
    }
    LandweaveTest::WriteTextFile(path, text);
    return path;
}

} // namespace GridsiftTest
