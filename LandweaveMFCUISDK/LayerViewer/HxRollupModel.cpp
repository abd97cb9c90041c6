/*
 * Keeps the ordered pages of a rollup and owns their panels, apart from any window code. Changes
 * are stored before the listener is called, so it can read the new state back through GetPage.
 * Indices above a removed page drop by one.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRollupModel.h"

#include <utility>

namespace LandweaveMFCUISDK::LayerViewer
{

HxToolPanel::~HxToolPanel() = default;

HxRollupModel::Listener::~Listener() = default;

HxRollupModel::HxRollupModel(PanelDisposer disposer) : m_Disposer(std::move(disposer)) {}

// Disposes of the panels from last to first without telling the listener.
HxRollupModel::~HxRollupModel()
{
    while (!m_Pages.empty())
    {
        HxToolPanel* panel = m_Pages.back().panel;
        m_Pages.pop_back();
        Dispose(panel);
    }
}

void HxRollupModel::Dispose(HxToolPanel* panel)
{
    if (panel == nullptr)
        return;
    if (m_Disposer)
        m_Disposer(panel);
    else
        delete panel;
}

int HxRollupModel::InsertPage(const std::string& caption, HxToolPanel* panel)
{
    Page page;
    page.panel = panel;
    page.caption = caption;
    m_Pages.push_back(std::move(page));
    const int index = GetPageCount() - 1;
    if (m_Listener != nullptr)
        m_Listener->OnPageInserted(index);
    return index;
}

void HxRollupModel::RemovePage(int index)
{
    if (!IsPage(index))
        return;
    HxToolPanel* panel = m_Pages[static_cast<std::size_t>(index)].panel;
    m_Pages.erase(m_Pages.begin() + index);
    // The panel is gone before the listener hears of it, so OnPageRemoved must not touch it.
    Dispose(panel);
    if (m_Listener != nullptr)
        m_Listener->OnPageRemoved(index);
}

void HxRollupModel::ExpandPage(int index, bool expand)
{
    if (!IsPage(index))
        return;
    Page& page = m_Pages[static_cast<std::size_t>(index)];
    // A disabled page keeps its state, and the listener hears of real changes alone.
    if (!page.enabled || page.expanded == expand)
        return;
    page.expanded = expand;
    if (m_Listener != nullptr)
        m_Listener->OnPageChanged(index);
}

void HxRollupModel::EnablePage(int index, bool enable)
{
    if (!IsPage(index))
        return;
    Page& page = m_Pages[static_cast<std::size_t>(index)];
    if (page.enabled == enable)
        return;
    page.enabled = enable;
    // Enabling collapses too, so a page comes back closed.
    page.expanded = false;
    if (m_Listener != nullptr)
        m_Listener->OnPageChanged(index);
}

// The pointer holds until a page is inserted or removed.
const HxRollupModel::Page* HxRollupModel::GetPage(int index) const
{
    return IsPage(index) ? &m_Pages[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace LandweaveMFCUISDK::LayerViewer
