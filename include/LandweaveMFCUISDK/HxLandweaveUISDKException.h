#pragma once

#include "LandweaveLib/HxException.h"

/// The exception of the user-interface library: `HxException` with the source library
/// "LandweaveUISDK".
class HxLandweaveUISDKException : public HxException
{
public:
    HxLandweaveUISDKException(const std::string& sourceFile, int line, int code, const std::string& text);
    HxLandweaveUISDKException(const HxLandweaveUISDKException& other) = default;
    ~HxLandweaveUISDKException() override;
};
