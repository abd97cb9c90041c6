#pragma once

#include "LandweaveLib/HxException.h"

#include <string>

/// The exception of the modelling framework: an `HxException` whose source library is
/// "LandweaveSDK".
///
/// Codes: 1000 a block failed while computing, reading data, resizing, initialising, changing file
/// names or taking over user-interface changes; 1001 a block library cannot be loaded or does not
/// know a block type; 1002 a connection names a missing block or port, or cannot be made; 1003 the
/// project file cannot be opened as XML, incompatible variable relations or unconnected inputs;
/// 1004 a missing or invalid element of the project file; 1006 XML data cannot be read; 1007 XML
/// data cannot be created; 1008 an XML file cannot be written.
class HxLandweaveSDKException : public HxException
{
public:
    /// `sourceFile` is kept without its folder part, so that `__FILE__` may be passed.
    HxLandweaveSDKException(const std::string& sourceFile, int line, int code, const std::string& text);
    HxLandweaveSDKException(const HxLandweaveSDKException& other) = default;
    ~HxLandweaveSDKException() override;
};
