/*
 * Tags an HxException with the fixed string "LandweaveUISDK" and passes file, line, code and text
 * on unchanged.
 */
#include "LandweaveMFCUISDK/HxLandweaveUISDKException.h"

HxLandweaveUISDKException::HxLandweaveUISDKException(const std::string& sourceFile, int line, int code,
                                                     const std::string& text)
    : HxException("LandweaveUISDK", sourceFile, line, code, text)
{
}

HxLandweaveUISDKException::~HxLandweaveUISDKException() = default;
