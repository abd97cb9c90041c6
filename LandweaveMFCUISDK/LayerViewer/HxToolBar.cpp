#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRollupCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsDlgBase.h"

#include <wx/sizer.h>

#include <optional>

namespace
{
/// The panel of a section whose tools this library does not offer yet: an empty page body.
class HxEmptyToolsPanel : public HxToolsDlgBase
{
public:
    explicit HxEmptyToolsPanel(wxWindow* parent) : HxToolsDlgBase(parent) { SetMinSize(wxSize(-1, 48)); }
    void UpdateState() override {}
};
} // namespace

HxToolBar::HxToolBar(wxWindow* parent, PanelFactory factory)
    : HxBarBase(parent), m_Rollup(new HxRollupCtrl(this, RollupCtrlId))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Rollup, 1, wxEXPAND);
    SetSizer(sizer);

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
    if (void* module = HxResourceManagerSingleton::Instance().GetModule())
        language.emplace(module);
    m_Sections->Create();
}

HxToolBar::~HxToolBar() = default;

void HxToolBar::UpdateState()
{
    m_Sections->UpdatePanels();
    Refresh(true);
}

HxToolsDlgBase* HxToolBar::GetSectionPanel(int section) const
{
    return dynamic_cast<HxToolsDlgBase*>(m_Sections->GetSection(section).panel);
}
