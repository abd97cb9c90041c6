/*
 * Passes its arguments on to `HxException`, adding "Landweave" as the name of the source library.
 */
#include "HxLandweaveException.h"

HxLandweaveException::HxLandweaveException(const std::string& sourceFile, int line, int code,
                                           const std::string& text)
    : HxException("Landweave", sourceFile, line, code, text)
{
}

HxLandweaveException::~HxLandweaveException() = default;
