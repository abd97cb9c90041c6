#pragma once

// The library's own resources and its load.

struct HxImageResource;

namespace LandweaveMFCUISDK::Resources
{

/// This library's module, set when the library is loaded.
const void* LibraryModule();

/// Builds the server settings dialog (226) into a `wxDialog`.
void BuildServerSettingsDialog(void* dialog);

/// Builds the error dialog (8036) into a `wxDialog`.
void BuildErrorMessageDialog(void* dialog);

/// Builds the wait dialog (8025) into a `wxDialog`.
void BuildWaitDialog(void* dialog);

/// The simulation clock's image (bitmap 8038).
const HxImageResource* ClockImage();

/// The time-line graph button's image (bitmap 8032).
const HxImageResource* TimelineGraphButtonImage();

/// The time-line graph window's icon (bitmap 8039).
const HxImageResource* TimelineGraphWindowIcon();

} // namespace LandweaveMFCUISDK::Resources
