#pragma once

#include <functional>
#include <string>
#include <utility>

namespace Gridsift
{

/// The steps of the sampling program's start and end, each replaceable so that tests can make one
/// fail or watch it.
struct HxGridsiftParts
{
    /// Starts the XML library; false with the library's message in `error` when it cannot.
    std::function<bool(std::string& error)> initialiseXml;
    std::function<void()> terminateXml;
    std::function<void()> initialiseDrivers;
    std::function<void()> destroyDrivers;
    /// The file filters of the raster formats that can be read and written.
    std::function<std::pair<std::string, std::string>()> rasterMapFileFilters;
    /// Shows the dialog until the user closes it.
    std::function<void()> showDialog;
};

/// The XML library and the raster drivers of the process; `showDialog` is left to the program.
HxGridsiftParts SystemGridsiftParts();

/// The program from start to end: starts the XML library (on failure: "Error during Xerces-c
/// initialisation." and its message in a box, and no dialog), registers the raster drivers, hands
/// the browse fields their raster filters and shows the dialog; then tears down the drivers and the
/// XML library, also after a failed start. Answers the program's exit code: 0, or 1 after a failed
/// start.
int RunGridsift(const HxGridsiftParts& parts);

} // namespace Gridsift
