#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"

#include <sigc++/trackable.h>

#include <cstddef>
#include <vector>

class HxLayer;
class HxLegendListBox;
class HxMapLegend;
class wxNotebook;
class wxBookCtrlEvent;
class wxSizeEvent;

/// Which of the legend bar's controls shows for a number of shown legends: none of them, the single
/// list, or the tabs with the tabbed list.
enum class HxLegendBarMode
{
    None,
    Single,
    Tabs
};
HxLegendBarMode HxLegendBarModeFor(std::size_t shownLegends);

/// The tab that the legend bar selects when it refills its tabs: the current one while it still
/// indexes a shown legend, else the first.
int HxLegendBarTabFor(int currentTab, std::size_t shownLegends);

/// The docking bar of a layer window that shows the legends of the active layer: one legend in a
/// single list, several in tabs named after the legends, each tab showing its legend in the one
/// tabbed list, which moves to the selected tab's page. Legends and layers are not owned; the bar
/// re-reads them on every `UpdateState`. Window thread only.
class HxLegendBar : public HxBarBase, public sigc::trackable
{
public:
    static constexpr int TabCtrlId = 5135;
    static constexpr int ListBoxId = 123;

    /// One legend that the bar shows: the layer, its legend and the legend's position among the
    /// layer's legends.
    struct ShownLegend
    {
        HxLayer* layer = nullptr;
        HxMapLegend* legend = nullptr;
        int index = 0;
    };

    explicit HxLegendBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxLegendBar() override;

    /// Shows the legends of the layer window's active layer; none without a window or active layer.
    void UpdateState() override;

    const std::vector<ShownLegend>& GetShownLegends() const { return m_Shown; }
    wxNotebook* GetTabCtrl() const { return m_Tabs; }
    HxLegendListBox* GetSingleList() const { return m_SingleList; }
    HxLegendListBox* GetTabbedList() const { return m_TabbedList; }

private:
    void OnTabChanged(wxBookCtrlEvent& event);
    void OnSize(wxSizeEvent& event);
    /// Puts the tabbed list on the page of `tab` and shows that tab's legend in it.
    void ShowTab(int tab);
    /// Shows and places the controls for the number of shown legends.
    void ArrangeControls();

    wxNotebook* m_Tabs;
    HxLegendListBox* m_SingleList;
    HxLegendListBox* m_TabbedList;
    std::vector<ShownLegend> m_Shown;
    bool m_RefillingTabs = false;
};
