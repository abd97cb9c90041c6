#pragma once

#include "HxLandweaveHost.h"

/// The parts of start-up and shut-down that do not need the toolkit: the program's folder, the
/// language resources, the XML library, the raster drivers, the main window's registration and the
/// debugger output.
HxHostParts SystemHostParts();

/// `SystemHostParts` with the toolkit's: the main frame, the about box, the association question.
/// `commandLine` is the program's arguments joined by blanks.
HxHostParts DesktopHostParts(const std::string& commandLine);
