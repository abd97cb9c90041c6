#pragma once

// Checks of the sizes of a block's list and table parameters against the sizes the block's other
// parameters imply, for the blocks' `CheckDimensionsForTransitory`. Each check raises
// `HxLandweaveSDKException` code 1013 with a sentence that names the parameter, the size it has and
// the size it should have, so that a user can correct the project.
//
// Header-only: compiled into every plug-in that checks its parameters.

#include "LandweaveSDK/HxLandweaveSDKException.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ModelUtil
{

/// The code of a failed size check.
const int DimensionErrorCode = 1013;

/// Raises the size error: `name` + " has " + `actual` + " " + `unit` + ", but should have " +
/// `expected` + ".".
[[noreturn]] inline void ThrowSizeError(const std::string& name, std::size_t actual, const std::string& unit,
                                        std::size_t expected)
{
    throw HxLandweaveSDKException("ModelUtil", __LINE__, DimensionErrorCode,
                                  name + " has " + std::to_string(actual) + " " + unit +
                                      ", but should have " + std::to_string(expected) + ".");
}

/// `vector` has `expected` entries; `rowWord` names what an entry stands for ("land systems").
template <class T>
void CheckVectorSize(const std::vector<T>& vector, std::size_t expected, const std::string& name,
                     const std::string& rowWord)
{
    if (vector.size() != expected)
        ThrowSizeError(name, vector.size(), rowWord, expected);
}

/// `matrix` has `expectedRows` rows; the lengths of the rows are not checked.
template <class T>
void CheckRowCount(const std::vector<std::vector<T>>& matrix, std::size_t expectedRows,
                   const std::string& name, const std::string& rowWord)
{
    CheckVectorSize(matrix, expectedRows, name, rowWord);
}

/// `matrix` has `expectedRows` rows, then each row, from row 0 on, `expectedColumns` entries; a row
/// of another length is named as `name` + "[" + its index + "]".
template <class T>
void CheckMatrixSize(const std::vector<std::vector<T>>& matrix, std::size_t expectedRows,
                     std::size_t expectedColumns, const std::string& name, const std::string& rowWord,
                     const std::string& columnWord)
{
    CheckRowCount(matrix, expectedRows, name, rowWord);
    for (std::size_t i = 0; i < matrix.size(); ++i)
    {
        if (matrix[i].size() != expectedColumns)
            ThrowSizeError(name + "[" + std::to_string(i) + "]", matrix[i].size(), columnWord,
                           expectedColumns);
    }
}

} // namespace ModelUtil
