/*
 * Shows one regional indicator at a time as a list of regions with their values. The selected
 * position of the combo is used as index into the indicators, so its entries must keep their
 * order. A finished controller step rebuilds the list through DoIndicatorComboChanged, the same
 * way as the first filling. SetupRegionalIndicators has to run before that, since the rebuild
 * replaces a column which the setup inserts.
 */
#include "LandweaveMFCUISDK/HxRegionalIndicatorManager.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <boost/filesystem/operations.hpp>

#include <wx/choice.h>
#include <wx/listctrl.h>

namespace LandweaveMFCUISDK
{

std::vector<std::pair<std::string, std::string>>
RegionalIndicatorRows(HxRegionalIndicator& indicator, const std::vector<std::string>& regionNames)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int region = 0; region < indicator.GetRegionCount(); ++region)
    {
        // Region names start at the second entry of the legend: region 0 takes entry 1. With three
        // entries, region 1 takes entry 2, and region 2 finds no entry 3 and is labelled "Region
        // 2".
        const std::size_t name = static_cast<std::size_t>(region) + 1;
        std::string label = regionNames.size() > name ? HxShownLegendText(regionNames[name])
                                                      : "Region " + std::to_string(region);
        rows.emplace_back(std::move(label), indicator.GetRegionValueText(region));
    }
    return rows;
}

std::vector<std::string> ReadRegionNames()
{
    // An empty result is no failure for the list: its rows then carry numbered labels.
    const std::string folder = HxSendLandweaveMessage::GetLegendsDirectory();
    if (folder.empty())
        return {};
    const std::string path = folder + "/Regions.txt";
    // A missing legend would be written as a default one by the reader: a missing file has no names.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(path, error))
        return {};
    HxMapLegend legend;
    if (!legend.Read(path.c_str()))
        return {};
    return legend.GetNameItems();
}

} // namespace LandweaveMFCUISDK

HxRegionalIndicatorManager::~HxRegionalIndicatorManager()
{
    // The step handler uses the indicators, so it is disconnected before they are deleted. The
    // manager owns them.
    m_StepConnection.disconnect();
    for (HxRegionalIndicator* indicator : m_Indicators)
        delete indicator;
}

void HxRegionalIndicatorManager::SetupRegionalIndicators()
{
    std::vector<std::string> names;
    for (const HxRegionalIndicator* indicator : m_Indicators)
        names.push_back(indicator->m_Name);
    LandweaveMFCUISDK::MFCUtils::FillComboBoxWithStrings(*m_IndicatorCombo, names, false);
    // SetSelection sends no event, which is why the list is filled by a direct call at the end.
    if (m_IndicatorCombo->GetCount() > 0)
        m_IndicatorCombo->SetSelection(0);
    m_RegionList->InsertColumn(0, "Region", wxLIST_FORMAT_LEFT);
    // The header is a filler until an indicator is shown; without indicators it stays.
    m_RegionList->InsertColumn(1, "???", wxLIST_FORMAT_LEFT);
    DoIndicatorComboChanged();
}

void HxRegionalIndicatorManager::DoIndicatorComboChanged()
{
    const int selection = m_IndicatorCombo->GetSelection();
    // No selection is reported as -1. The upper test keeps the index inside the vector.
    if (selection < 0 || selection >= static_cast<int>(m_Indicators.size()))
        return;
    HxRegionalIndicator& indicator = *m_Indicators[static_cast<std::size_t>(selection)];
    // The names are read again at each refresh, so an edited legend shows up with the next step.
    const std::vector<std::string> regionNames = LandweaveMFCUISDK::ReadRegionNames();

    m_RegionList->DeleteAllItems();
    // The title of the value column depends on the indicator, so the column is removed and
    // inserted anew. The rows go first and are then filled in full.
    m_RegionList->DeleteColumn(1);
    m_RegionList->InsertColumn(1, LandweaveMFCUISDK::ShownText(indicator.GetValueColumnTitle()),
                               wxLIST_FORMAT_LEFT);
    long row = 0;
    for (const auto& [label, value] : LandweaveMFCUISDK::RegionalIndicatorRows(indicator, regionNames))
    {
        m_RegionList->InsertItem(row, LandweaveMFCUISDK::ShownText(label));
        m_RegionList->SetItem(row, 1, LandweaveMFCUISDK::ShownText(value));
        ++row;
    }
    m_RegionList->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    m_RegionList->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
}

void HxRegionalIndicatorManager::OnRegionalIndicatorChanged(boost::posix_time::ptime,
                                                            HxModelController::ComputationPhase)
{
    DoIndicatorComboChanged();
}

void HxRegionalIndicatorManager::ConnectToStepSignal(HxModelController& controller)
{
    // Dropping the earlier connection keeps a second call from refreshing the list twice per step.
    // The lambda holds a plain pointer to the manager, so the stored connection is what the
    // destructor must cut.
    m_StepConnection.disconnect();
    m_StepConnection = controller.m_UIStepDone.connect(
        [this](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
        { OnRegionalIndicatorChanged(time, phase); });
}
