#pragma once

// The library's own resources and its load.

struct HxImageResource;

namespace LandweaveMFCUISDK::Resources
{

/// This library's module, set when the library is loaded.
const void* LibraryModule();

/// Builds the server settings dialog (226) into a `wxDialog`.
void BuildServerSettingsDialog(void* dialog);

/// Builds the class-bound dialog (105) into a `wxDialog`.
void BuildClassBoundsDialog(void* dialog);

/// Builds the label dialog (104) into a `wxDialog`.
void BuildLabelsDialog(void* dialog);

/// Builds the colour dialog (106) into a `wxDialog`.
void BuildColorsDialog(void* dialog);

/// Builds the legend editor (218) into a `wxDialog`.
void BuildLegendEditorDialog(void* dialog);

/// Builds the line-width dialog (245) into a `wxDialog`.
void BuildLineWidthDialog(void* dialog);

/// Builds the error dialog (8036) into a `wxDialog`.
void BuildErrorMessageDialog(void* dialog);

/// Builds the wait dialog (8025) into a `wxDialog`.
void BuildWaitDialog(void* dialog);

/// Builds the graph display options dialog (8022) into a `wxDialog`.
void BuildGraphOptionsDialog(void* dialog);

/// Builds the graph data point value dialog (8023) into a `wxDialog`.
void BuildGraphValueDialog(void* dialog);

/// Builds the dialog that hosts a graph (8024) into a `wxDialog`.
void BuildGraphHostDialog(void* dialog);

/// Builds the sub-scenario load dialog (8005) into a `wxDialog`.
void BuildSubScenarioLoadDialog(void* dialog);

/// Builds the sub-scenario save dialog (8033) into a `wxDialog`.
void BuildSubScenarioSaveDialog(void* dialog);

/// Builds the sub-scenario strip's controls (8031) into a `wxWindow`.
void BuildSubScenarioStrip(void* window);

/// The map button's picture (bitmap 8015).
const HxImageResource* MapButtonImage();

/// Builds the contingency-table view's controls (8019) into a `wxWindow`.
void BuildContingencyTableViewDialog(void* window);

/// Builds the contingency-table manager's controls (8018) into a `wxWindow`.
void BuildContingencyTableManagerDialog(void* window);

/// The simulation clock's image (bitmap 8038).
const HxImageResource* ClockImage();

/// The check trees' five check images side by side (bitmap 8037).
const HxImageResource* CheckTreeImages();

/// The help button's image, 16 x 16.
const HxImageResource* HelpButtonImage();

/// The icon of the help button's tip, 32 x 32 (bitmap 8040).
const HxImageResource* HelpTipIcon();

/// The list grid's graph icon (bitmap 8012).
const HxImageResource* ListGraphIcon();

/// The time-line graph button's image (bitmap 8032).
const HxImageResource* TimelineGraphButtonImage();

/// The time-line graph window's icon (bitmap 8039).
const HxImageResource* TimelineGraphWindowIcon();

/// The contingency-table window's icon (bitmap 8020).
const HxImageResource* ContingencyTableWindowIcon();

} // namespace LandweaveMFCUISDK::Resources
