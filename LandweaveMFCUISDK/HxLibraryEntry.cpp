// What the user-interface library does when it is loaded, and its resources by number.

#include "HxLibraryResources.h"
#include "LandweaveMFCUISDK/LayerViewer/CLayerManagerDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolPanels.h"
#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxResourceManager.h"

namespace
{
// Does nothing when called; only its address counts, as a point known to lie inside this library.
// Internal linkage keeps that address from being bound to a function of the same name in another
// library.
void Anchor() {}

// The null is a constant initialiser, in place before any constructor runs, so it cannot overwrite
// the value that LibraryEntry stores later.
const void* g_LibraryModule = nullptr;

// These descriptors are set up with just the address of a builder, so finding one creates no
// window. They have static storage, and a pointer to one stays valid while the library is loaded.
const HxDialogResource ServerSettingsDialog = {&LandweaveMFCUISDK::Resources::BuildServerSettingsDialog};
const HxDialogResource ErrorMessageDialog = {&LandweaveMFCUISDK::Resources::BuildErrorMessageDialog};
const HxDialogResource WaitDialog = {&LandweaveMFCUISDK::Resources::BuildWaitDialog};
const HxDialogResource ClassBoundsDialog = {&LandweaveMFCUISDK::Resources::BuildClassBoundsDialog};
const HxDialogResource LabelsDialog = {&LandweaveMFCUISDK::Resources::BuildLabelsDialog};
const HxDialogResource ColorsDialog = {&LandweaveMFCUISDK::Resources::BuildColorsDialog};
const HxDialogResource LegendEditorDialog = {&LandweaveMFCUISDK::Resources::BuildLegendEditorDialog};
const HxDialogResource LineWidthDialog = {&LandweaveMFCUISDK::Resources::BuildLineWidthDialog};
const HxDialogResource SubScenarioLoadDialog = {&LandweaveMFCUISDK::Resources::BuildSubScenarioLoadDialog};
const HxDialogResource SubScenarioSaveDialog = {&LandweaveMFCUISDK::Resources::BuildSubScenarioSaveDialog};
const HxDialogResource GraphOptionsDialog = {&LandweaveMFCUISDK::Resources::BuildGraphOptionsDialog};
const HxDialogResource GraphValueDialog = {&LandweaveMFCUISDK::Resources::BuildGraphValueDialog};
const HxDialogResource GraphHostDialog = {&LandweaveMFCUISDK::Resources::BuildGraphHostDialog};
const HxDialogResource LayerManagerDialog = {&LandweaveMFCUISDK::Resources::BuildLayerManagerDialog};
const HxDialogResource ZoomToolsPanel = {&LandweaveMFCUISDK::Resources::BuildZoomToolsPanel};
const HxDialogResource GridToolsPanel = {&LandweaveMFCUISDK::Resources::BuildGridToolsPanel};
const HxDialogResource NetworkToolsPanel = {&LandweaveMFCUISDK::Resources::BuildNetworkToolsPanel};
const HxDialogResource PolygonToolsPanel = {&LandweaveMFCUISDK::Resources::BuildPolygonToolsPanel};
const HxDialogResource TINToolsPanel = {&LandweaveMFCUISDK::Resources::BuildTINToolsPanel};
// This strip and the two contingency-table builders fill a plain wxWindow, while the wait dialog's
// builder, for one, expects a wxDialog. The parameter is a void pointer, so the compiler does not
// notice a mix-up.
const HxDialogResource SubScenarioStrip = {&LandweaveMFCUISDK::Resources::BuildSubScenarioStrip};
const HxDialogResource ContingencyTableView = {&LandweaveMFCUISDK::Resources::BuildContingencyTableViewDialog};
const HxDialogResource ContingencyTableManager = {
    &LandweaveMFCUISDK::Resources::BuildContingencyTableManagerDialog};

/// Writes the library's own file name and build flags to the debugger output once per load, and
/// keeps the library's module for the resource guards.
struct LibraryEntry
{
    LibraryEntry()
    {
        const void* self = reinterpret_cast<const void*>(&Anchor);
        // The file name is looked up from an address in this library, so the line names the
        // library and not the program that loaded it.
        LandweaveLib::OutputDebugText(LandweaveLib::BuildFlagsLine(LandweaveLib::ModuleFileNameOf(self)));
        // Stored once here, so that LibraryModule can answer without another search.
        g_LibraryModule = HxModuleOf(self);
    }
};

// The object exists for its constructor, which runs with the library's static initialisation at
// load time.
const LibraryEntry g_LibraryEntry;
} // namespace

// The order of static initialisation between source files is not defined, so a static object
// elsewhere that calls this from its constructor may still get null.
const void* LandweaveMFCUISDK::Resources::LibraryModule()
{
    return g_LibraryModule;
}

/// The library's resources: the dialog builders by their dialog numbers and the clock's image.
extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind, unsigned id)
{
    // Kind and id must both match. Asking for bitmap 8025 passes by the wait dialog of that number
    // and ends at null. The result has no type, so the caller must cast by the kind it asked for:
    // a dialog gives an HxDialogResource, a bitmap an HxImageResource. C linkage and default
    // visibility let the function be found by its plain name in the loaded library.
    if (kind == HxResourceDialog && id == 226)
        return &ServerSettingsDialog;
    if (kind == HxResourceDialog && id == 8036)
        return &ErrorMessageDialog;
    if (kind == HxResourceDialog && id == 8025)
        return &WaitDialog;
    if (kind == HxResourceDialog && id == 105)
        return &ClassBoundsDialog;
    if (kind == HxResourceDialog && id == 104)
        return &LabelsDialog;
    if (kind == HxResourceDialog && id == 106)
        return &ColorsDialog;
    if (kind == HxResourceDialog && id == 218)
        return &LegendEditorDialog;
    if (kind == HxResourceDialog && id == 214)
        return &ZoomToolsPanel;
    if (kind == HxResourceDialog && id == 215)
        return &GridToolsPanel;
    if (kind == HxResourceDialog && id == 217)
        return &NetworkToolsPanel;
    if (kind == HxResourceDialog && id == 246)
        return &TINToolsPanel;
    if (kind == HxResourceDialog && id == 247)
        return &PolygonToolsPanel;
    if (kind == HxResourceDialog && id == 249)
        return &LayerManagerDialog;
    if (kind == HxResourceDialog && id == 245)
        return &LineWidthDialog;
    if (kind == HxResourceDialog && id == 8005)
        return &SubScenarioLoadDialog;
    if (kind == HxResourceDialog && id == 8033)
        return &SubScenarioSaveDialog;
    if (kind == HxResourceDialog && id == 8031)
        return &SubScenarioStrip;
    if (kind == HxResourceDialog && id == 8022)
        return &GraphOptionsDialog;
    if (kind == HxResourceDialog && id == 8023)
        return &GraphValueDialog;
    if (kind == HxResourceDialog && id == 8024)
        return &GraphHostDialog;
    if (kind == HxResourceBitmap && id == 8015)
        return LandweaveMFCUISDK::Resources::MapButtonImage();
    if (kind == HxResourceDialog && id == 8019)
        return &ContingencyTableView;
    if (kind == HxResourceDialog && id == 8018)
        return &ContingencyTableManager;
    if (kind == HxResourceBitmap && id == 8020)
        return LandweaveMFCUISDK::Resources::ContingencyTableWindowIcon();
    if (kind == HxResourceBitmap && id == 8038)
        return LandweaveMFCUISDK::Resources::ClockImage();
    if (kind == HxResourceBitmap && id == 8040)
        return LandweaveMFCUISDK::Resources::HelpTipIcon();
    // HxListCtrlGrid asks for its graph icon by this number, held there in GraphIconId; the two
    // must change together, or the grid finds no picture.
    if (kind == HxResourceBitmap && id == 8012)
        return LandweaveMFCUISDK::Resources::ListGraphIcon();
    if (kind == HxResourceBitmap && id == 8037)
        return LandweaveMFCUISDK::Resources::CheckTreeImages();
    if (kind == HxResourceBitmap && id == 8032)
        return LandweaveMFCUISDK::Resources::TimelineGraphButtonImage();
    if (kind == HxResourceBitmap && id == 8039)
        return LandweaveMFCUISDK::Resources::TimelineGraphWindowIcon();
    // An unknown pair gives null, so a new resource needs a line above as well as its own object
    // or function.
    return nullptr;
}
