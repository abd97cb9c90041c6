/*
 * Reads and edits the neighbourhood parameters through five ports, without any window. Bind comes
 * first; until then no land use is chosen and the getters answer empty values. The chosen land use
 * is an index shared by most methods: it picks the row of distance weights and the entry of the
 * land-use weight. Readers work on copies of the port values, and writers pass a function to Edit
 * that changes the value it is handed. Indexes are checked against the actual sizes, as the
 * parameters may have fewer rows than there are land systems.
 */
#include "HxNeighborhoods.h"

#include "LandweaveMFCUISDK/HxNumberValidation.h"

#include <algorithm>
#include <cmath>

namespace Parcelia
{

namespace NumberValidation = LandweaveMFCUISDK::NumberValidation;

// A null controller changes nothing, so an object that was never bound stays unbound.
void HxNeighborhoods::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    m_LandSystems.Rebind(controller, "LandSystems");
    m_Neighborhoods.Rebind(controller, "Neighborhoods");
    m_NeighborhoodWeights.Rebind(controller, "NeighborhoodWeights");
    m_ContributingLUs.Rebind(controller, "ContributingLUs");
    m_MainSettings.Rebind(controller, "MainSettings");
    // Must follow the five rebinds, because CanEdit asks every port and reads the land systems.
    m_LandUse = CanEdit() ? 0 : -1;
}

std::vector<std::string> HxNeighborhoods::GetLandSystems() const
{
    return m_LandSystems.CopyValue().value_or(std::vector<std::string>());
}

// An index outside the list, such as -1 for no selection, keeps the previous choice.
void HxNeighborhoods::SetLandUse(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < GetLandSystems().size())
        m_LandUse = index;
}

// The radius is not stored by itself but is the length of the row: weights 1.0, 0.5 and 0.25 mean
// radius 3. A missing row and an empty row both answer 0.
int HxNeighborhoods::GetRadius() const
{
    const auto rows = m_Neighborhoods.CopyValue();
    if (!rows || m_LandUse < 0 || static_cast<std::size_t>(m_LandUse) >= rows->size())
        return 0;
    return static_cast<int>((*rows)[m_LandUse].size());
}

// No value means that the entry is missing, which callers must keep apart from a weight of 0.
std::optional<double> HxNeighborhoods::GetWeight() const
{
    const auto weights = m_NeighborhoodWeights.CopyValue();
    if (!weights || m_LandUse < 0 || static_cast<std::size_t>(m_LandUse) >= weights->size())
        return std::nullopt;
    return (*weights)[m_LandUse];
}

bool HxNeighborhoods::IsUsed() const
{
    const auto settings = m_MainSettings.CopyValue();
    return settings && settings->NeighbourhoodFunctionsEnabled != 0;
}

HxPageTable HxNeighborhoods::MakeWeightsTable() const
{
    HxPageTable table;
    table.columnHeader = false;
    table.columns = {{"Distance", 100}, {"Weight", 100}};
    const auto rows = m_Neighborhoods.CopyValue();
    if (!rows || m_LandUse < 0 || static_cast<std::size_t>(m_LandUse) >= rows->size())
        return table;
    const std::vector<double>& weights = (*rows)[m_LandUse];
    for (std::size_t k = 0; k < weights.size(); ++k)
    {
        std::vector<HxPageCell>& row = table.AddRow();
        // Row 0 holds distance 1. EditWeight gets the same row index back, so the rows must stay
        // in distance order.
        row[0].value = "Weight at distance " + std::to_string(k + 1);
        row[1].value = weights[k];
        row[1].readOnly = false;
    }
    return table;
}

HxPageTable HxNeighborhoods::MakeContributingTable() const
{
    HxPageTable table;
    table.rowHeaders = true;
    if (!IsBound())
        return table;
    const std::vector<std::string> landSystems = GetLandSystems();
    for (const std::string& name : landSystems)
        table.columns.push_back({name, 100});
    const auto contributing = m_ContributingLUs.CopyValue().value_or(std::vector<std::vector<int>>());
    for (std::size_t l = 0; l < landSystems.size(); ++l)
    {
        std::vector<HxPageCell>& row = table.AddRow(landSystems[l]);
        // Every cell first becomes an unchecked, editable box, so a land system without a stored
        // row can still be given contributors.
        for (HxPageCell& cell : row)
        {
            cell.kind = HxPageCellKind::Check;
            cell.value = false;
            cell.readOnly = false;
        }
        // A stored row 1 of 0 and 2 checks columns 0 and 2 of row 1. Numbers outside the columns
        // are skipped.
        if (l < contributing.size())
            for (int q : contributing[l])
                if (q >= 0 && static_cast<std::size_t>(q) < row.size())
                    row[q].value = true;
    }
    return table;
}

// An empty answer means that the text was acceptable; when the chosen land use has no row, nothing
// is written.
std::string HxNeighborhoods::SetRadiusText(const std::string& text)
{
    int radius = 0;
    std::string message;
    if (!NumberValidation::CheckInteger(text, 0, MaxRadius, radius, message))
        return message;
    const int landUse = m_LandUse;
    const auto rows = m_Neighborhoods.CopyValue();
    if (rows && landUse >= 0 && static_cast<std::size_t>(landUse) < rows->size())
        m_Neighborhoods.Edit(
            [landUse, radius](std::vector<std::vector<double>>& copy)
            {
                // The size is checked again because Edit hands in its own value, not the one read
                // above. Going from 3 to 5 appends two zeros, from 5 to 2 drops the last three
                // weights.
                if (static_cast<std::size_t>(landUse) < copy.size())
                    copy[landUse].resize(static_cast<std::size_t>(radius), 0.0);
            });
    return std::string();
}

std::string HxNeighborhoods::SetWeightText(const std::string& text)
{
    double weight = 0;
    std::string message;
    if (!NumberValidation::CheckNumber(text, 0.0, MaxWeight, weight, message))
        return message;
    SetWeight(weight);
    return std::string();
}

bool HxNeighborhoods::SetWeight(double weight)
{
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused too.
    if (!(weight >= 0.0 && weight <= MaxWeight) || !GetWeight())
        return false;
    const int landUse = m_LandUse;
    return m_NeighborhoodWeights.Edit(
        [landUse, weight](std::vector<double>& copy)
        {
            if (landUse >= 0 && static_cast<std::size_t>(landUse) < copy.size())
                copy[landUse] = weight;
        });
}

// Takes any finite number, negative ones included; the limit MaxWeight applies only to the
// land-use weight. The row must lie below the current radius, so an edit never lengthens the
// weights.
bool HxNeighborhoods::EditWeight(int row, const HxGridValue& value)
{
    const std::optional<double> weight = GridNumber(value);
    if (!weight || !std::isfinite(*weight) || row < 0 || row >= GetRadius())
        return false;
    const int landUse = m_LandUse;
    return m_Neighborhoods.Edit(
        [landUse, row, &weight](std::vector<std::vector<double>>& copy)
        {
            if (static_cast<std::size_t>(landUse) < copy.size() &&
                static_cast<std::size_t>(row) < copy[landUse].size())
                copy[landUse][row] = *weight;
        });
}

void HxNeighborhoods::SetContributing(const std::vector<std::vector<int>>& checkedColumns)
{
    if (!IsBound())
        return;
    const std::size_t count = GetLandSystems().size();
    // One list per land system: rows missing from the input become empty and surplus rows are
    // dropped.
    std::vector<std::vector<int>> contributing(count);
    for (std::size_t l = 0; l < count && l < checkedColumns.size(); ++l)
    {
        for (int q : checkedColumns[l])
            if (q >= 0 && static_cast<std::size_t>(q) < count)
                contributing[l].push_back(q);
        // Sorting comes first because unique removes only neighbouring duplicates. With three land
        // systems, 2, 0, 2, 7 loses the 7 above and ends as 0, 2.
        std::sort(contributing[l].begin(), contributing[l].end());
        contributing[l].erase(std::unique(contributing[l].begin(), contributing[l].end()),
                              contributing[l].end());
    }
    m_ContributingLUs.Edit([&contributing](std::vector<std::vector<int>>& value) { value = contributing; });
}

void HxNeighborhoods::SetUsed(bool on)
{
    m_MainSettings.Edit([on](HxMainParceliaSettings& settings)
                        { settings.NeighbourhoodFunctionsEnabled = on ? 1 : 0; });
}

} // namespace Parcelia
