#pragma once

#include "LandweaveLib/HxException.h"

/// The exception of the desktop host: `HxException` with the source library "Landweave".
class HxLandweaveException : public HxException
{
public:
    HxLandweaveException(const std::string& sourceFile, int line, int code, const std::string& text);
    HxLandweaveException(const HxLandweaveException& other) = default;
    ~HxLandweaveException() override;
};
