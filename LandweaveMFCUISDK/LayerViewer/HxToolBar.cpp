/*
 * A docked bar that holds a rollup control with one page for each tool section. The constructor
 * wraps the given panel factory so that panels get the rollup as parent, lets the sections create
 * their pages, and from then on fits the pane's minimum height to the pages. UpdateState passes a
 * refresh on to the panels.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRollupCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsDlgBase.h"

#include <wx/aui/framemanager.h>
#include <wx/sizer.h>

#include <optional>

namespace
{
/// The panel of a section whose tools this library does not offer yet: an empty page body, which
/// takes no room below its caption when the page is expanded.
class HxEmptyToolsPanel : public HxToolsDlgBase
{
public:
    explicit HxEmptyToolsPanel(wxWindow* parent) : HxToolsDlgBase(parent) { SetMinSize(wxSize(-1, 0)); }
    void UpdateState() override {}
};
} // namespace

HxToolBar::HxToolBar(wxWindow* parent, PanelFactory factory)
    : HxBarBase(parent), m_Rollup(new HxRollupCtrl(this, RollupCtrlId))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Rollup, 1, wxEXPAND);
    SetSizer(sizer);

    // Without a factory each section gets an empty panel, so its caption still appears.
    if (!factory)
        factory = [](int, wxWindow* rollup, std::uint32_t) -> HxToolsDlgBase*
        {
            return new HxEmptyToolsPanel(rollup);
        };
    HxRollupCtrl* rollup = m_Rollup;
    m_Sections = std::make_unique<Sections>(
        m_Rollup->GetModel(),
        [rollup, factory = std::move(factory)](
            int section, std::uint32_t dialogTemplate) -> LandweaveMFCUISDK::LayerViewer::HxToolPanel*
        { return factory(section, rollup, dialogTemplate); });

    // Captions, panel layouts and images come from the language resources while they are loaded.
    std::optional<LandweaveMFCUISDK::MFCUtils::HxResourceHandle> language;
    // The handle lives until the constructor ends and so covers the Create call below.
    if (void* module = HxResourceManagerSingleton::Instance().GetModule())
        language.emplace(module);
    m_Sections->Create();
    // Set after Create, so inserting the first pages does not call it.
    m_Rollup->SetContentChangedHandler([this](const wxSize& pages) { FitPaneToPages(pages); });
}

void HxToolBar::FitPaneToPages(const wxSize& pages)
{
    wxAuiManager* docking = wxAuiManager::GetManager(this);
    if (docking == nullptr)
        return;
    wxAuiPaneInfo& pane = docking->GetPane(this);
    // An unchanged height returns early, which spares a new docking layout.
    if (!pane.IsOk() || pane.min_size.y == pages.y)
        return;
    // Only the height follows the pages; the minimum width stays.
    pane.MinSize(wxSize(pane.min_size.x, pages.y));
    docking->Update();
}

HxToolBar::~HxToolBar() = default;

HxToolsDlgBase* HxToolBar::MakeEmptyPanel(wxWindow* parent)
{
    return new HxEmptyToolsPanel(parent);
}

void HxToolBar::UpdateState()
{
    m_Sections->UpdatePanels();
    Refresh(true);
}

HxToolsDlgBase* HxToolBar::GetSectionPanel(int section) const
{
    // Null when the section has no panel or one of another type. A section number out of range
    // throws.
    return dynamic_cast<HxToolsDlgBase*>(m_Sections->GetSection(section).panel);
}
