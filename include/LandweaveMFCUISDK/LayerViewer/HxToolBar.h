#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBarSections.h"

#include <sigc++/trackable.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HxRollupCtrl;
class HxToolsDlgBase;

/// The tool bar of a layer window: an AUI pane holding a roll-up control with one page per tool
/// section (zoom, the four layer kinds, command groups, file explorer, print, animation). The layer
/// window decides through the state functions which sections exist, are expanded and are enabled,
/// and asks for the layer section of the active layer's type. All panels start collapsed. Window
/// thread only.
class HxToolBar : public HxBarBase, public sigc::trackable
{
public:
    using Sections = LandweaveMFCUISDK::LayerViewer::HxToolBarSections;

    /// Makes the panel of a section as a child of `parent` (the roll-up control) from its dialog
    /// template; null when the panel window cannot be made.
    using PanelFactory =
        std::function<HxToolsDlgBase*(int section, wxWindow* parent, std::uint32_t dialogTemplate)>;

    /// The roll-up control's window id.
    static constexpr int RollupCtrlId = 123;

    /// Creates the bar with its roll-up control and all nine sections, their captions taken from
    /// the language resources. Without a factory each section gets an empty panel.
    explicit HxToolBar(wxWindow* parent, PanelFactory factory = {});
    ~HxToolBar() override;

    /// Has every existing panel re-read the layer window's state, in section order, and repaints.
    void UpdateState() override;

    void CreateSection(int section) { m_Sections->CreateSection(section); }
    void RemoveSection(int section) { m_Sections->RemoveSection(section); }
    /// The layer window's state functions: state 0 hides the section, 1 shows it expanded, 2
    /// collapsed, 3 collapsed and disabled; std::out_of_range outside sections 0-8 and states 0-3.
    void SetSectionState(int section, int state) { m_Sections->SetSectionState(section, state); }

    /// Enables the layer panel that serves `typeName` and disables and collapses the others.
    void ExpandToolsForLayerType(const std::string& typeName)
    {
        m_Sections->ExpandToolsForLayerType(typeName);
    }

    /// The panel of a section; null while it has none.
    HxToolsDlgBase* GetSectionPanel(int section) const;
    /// The zoom panel (section 0) and the network panel (section 2); null while they are missing.
    HxToolsDlgBase* GetZoomTools() const { return GetSectionPanel(Sections::ZoomSection); }
    HxToolsDlgBase* GetNetworkTools() const { return GetSectionPanel(Sections::NetworkLayerSection); }

    /// A panel without controls, for the sections whose tools a window does not offer.
    static HxToolsDlgBase* MakeEmptyPanel(wxWindow* parent);
    const Sections& GetSections() const { return *m_Sections; }
    HxRollupCtrl& GetRollupCtrl() const { return *m_Rollup; }

private:
    /// Asks the docking manager for a pane tall enough to show every page of the roll-up control.
    void FitPaneToPages(const wxSize& pages);

    HxRollupCtrl* m_Rollup;
    std::unique_ptr<Sections> m_Sections;
};
