/*
 * Gives HxException the module name LandweaveSDK and the source file without its folders.
 */
#include "LandweaveSDK/HxLandweaveSDKException.h"

namespace
{
std::string WithoutFolder(const std::string& sourceFile)
{
    // Either kind of slash counts and the last one decides: "src\io/Reader.cpp" gives
    // "Reader.cpp".
    const std::string::size_type separator = sourceFile.find_last_of("/\\");
    return separator == std::string::npos ? sourceFile : sourceFile.substr(separator + 1);
}
} // namespace

HxLandweaveSDKException::HxLandweaveSDKException(const std::string& sourceFile, int line, int code,
                                                 const std::string& text)
    : HxException("LandweaveSDK", WithoutFolder(sourceFile), line, code, text)
{
}

HxLandweaveSDKException::~HxLandweaveSDKException() = default;
