#pragma once

#include "HxGridCells.h"
#include "HxLayerLists.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/panel.h>

#include <functional>
#include <optional>

class HxUIManager;
class wxButton;

namespace Parcelia
{

class HxBCGPGridCtrl;

/// A layer-list page: the grid of the model block's suitability, exclusion or area restriction
/// layers with a "Show" cell per layer, the button that adds a layer through the import-map dialog
/// and "Remove selected". Without a model controller the grid stays empty and both buttons are
/// disabled. The grid follows the block's list wherever it changes (the export gives the layers
/// new file names): the change, which the simulation worker may fire, reaches the page as
/// `LayersChangedMessage` of its host window. Made by the content view with the other pages; window
/// thread only.
class HxLayerListDialog : public wxPanel, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int LabelId = 1002;
    static constexpr unsigned LayersChangedMessage = LandweaveLib::WM_APP + 118;

    /// Asks the user for a new layer; none when the user cancelled.
    using ImportLayer = std::function<std::optional<HxLayerRecord>()>;

    /// Builds and initialises the page: binds its ports through `manager`'s model controller and
    /// fills the grid.
    HxLayerListDialog(wxWindow* parent, HxUIManager* manager, HxLayerListKind kind, const wxString& name);
    ~HxLayerListDialog() override;

    HxLayerLists& GetLayers() { return m_Layers; }
    HxBCGPGridCtrl& GetGrid() { return *m_Grid; }
    const HxGridRadioGroup& GetRadioGroup() const { return m_RadioGroup; }

    /// The button handlers, also for tests.
    void OnAddLayer();
    void OnRemoveSelected();
    /// A radio item of the exclusion page was chosen.
    void OnRadioChosen();
    void FillGrid();

    /// The import-map dialog, run with the plug-in's resources current; tests put a script here.
    ImportLayer m_ImportLayer;

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    std::optional<HxLayerRecord> RunImportDialog();

    HxUIManager* m_Manager;
    HxLayerLists m_Layers;
    HxPortSignals m_Signals{*this};
    HxGridRadioGroup m_RadioGroup;
    HxBCGPGridCtrl* m_Grid = nullptr;
};

/// The page "Suitability layers".
class HxSuitabilityLayersDialog : public HxLayerListDialog
{
public:
    static constexpr int DialogId = 101;
    HxSuitabilityLayersDialog(wxWindow* parent, HxUIManager* manager,
                              const wxString& name = "SuitabilityLayersDialog")
        : HxLayerListDialog(parent, manager, HxLayerListKind::Suitability, name)
    {
    }
};

/// The page "Exclusion layers".
class HxExclusionLayersDialog : public HxLayerListDialog
{
public:
    static constexpr int DialogId = 103;
    HxExclusionLayersDialog(wxWindow* parent, HxUIManager* manager,
                            const wxString& name = "ExclusionLayersDialog")
        : HxLayerListDialog(parent, manager, HxLayerListKind::Exclusion, name)
    {
    }
};

/// The page "Area restriction layers".
class HxAreaRestrictionsLayersDialog : public HxLayerListDialog
{
public:
    static constexpr int DialogId = 125;
    HxAreaRestrictionsLayersDialog(wxWindow* parent, HxUIManager* manager,
                                   const wxString& name = "AreaRestrictionsLayersDialog")
        : HxLayerListDialog(parent, manager, HxLayerListKind::AreaRestriction, name)
    {
    }
};

} // namespace Parcelia
