/*
 * Keeps the run's duration and the demand table in step between the page and the model's ports.
 * Bind comes first; MakeTable then builds the grid's contents from copies of the port values,
 * while SetDuration and EditCell write back through Edit. m_Duration is the only state held
 * besides the ports, and it limits both the rows shown and the rows that can be edited.
 */
#include "HxScenarioParameters.h"

#include <cmath>

namespace Parcelia
{

void HxScenarioParameters::Bind(HxModelController* controller)
{
    // A null controller leaves earlier bindings and the duration as they were.
    if (controller == nullptr)
        return;
    m_Services.Rebind(controller, "LandSystemServices");
    m_Demand.Rebind(controller, "Demand");
    m_MainSettings.Rebind(controller, "MainSettings");
    if (const auto settings = m_MainSettings.CopyValue())
        m_Duration = settings->EndYear - settings->StartYear;
}

std::vector<std::string> HxScenarioParameters::GetDurationChoices()
{
    std::vector<std::string> choices;
    for (int years = 1; years <= MaxDuration; ++years)
        choices.push_back(std::to_string(years));
    return choices;
}

int HxScenarioParameters::GetDurationEntry() const
{
    // A duration of 1 is entry 0 and 30 is entry 29; 0 and 31 give -1.
    return m_Duration >= 1 && m_Duration <= MaxDuration ? m_Duration - 1 : -1;
}

HxPageTable HxScenarioParameters::MakeTable() const
{
    HxPageTable table;
    table.rowHeaders = true;
    if (!IsBound())
        return table;
    for (const HxLandSystemService& service :
         m_Services.CopyValue().value_or(std::vector<HxLandSystemService>()))
        table.columns.push_back({service.Name, 50, DemandRange});
    const int startYear = m_MainSettings.CopyValue().value_or(HxMainParceliaSettings()).StartYear;
    const auto demand = m_Demand.CopyValue().value_or(std::vector<std::vector<double>>());
    // The end year is included: a start year of 2000 and a duration of 2 give the rows 2000, 2001
    // and 2002.
    for (int y = 0; y <= m_Duration; ++y)
    {
        std::vector<HxPageCell>& row = table.AddRow(std::to_string(startYear + y));
        for (std::size_t s = 0; s < row.size(); ++s)
            if (static_cast<std::size_t>(y) < demand.size() && s < demand[y].size())
            {
                row[s].value = demand[y][s];
                row[s].readOnly = false;
            }
    }
    return table;
}

void HxScenarioParameters::SetDuration(int years)
{
    if (!IsBound() || years < 0)
        return;
    m_Duration = years;
    m_MainSettings.Edit([years](HxMainParceliaSettings& settings)
                        { settings.EndYear = settings.StartYear + years; });
    const std::size_t services = m_Services.CopyValue().value_or(std::vector<HxLandSystemService>()).size();
    const auto demand = m_Demand.CopyValue();
    // For 5 years, 4 rows grow to 6, while 6 or more stay untouched, so shortening the run and
    // lengthening it again keeps the demand entered.
    if (demand && demand->size() <= static_cast<std::size_t>(years))
        m_Demand.Edit(
            [years, services](std::vector<std::vector<double>>& rows)
            { rows.resize(static_cast<std::size_t>(years) + 1, std::vector<double>(services, 1.0)); });
}

bool HxScenarioParameters::EditCell(int row, int col, const HxGridValue& value)
{
    const std::optional<double> number = GridNumber(value);
    const auto demand = m_Demand.CopyValue();
    // NaN and infinity are refused along with numbers out of range. So are rows past m_Duration,
    // even where the demand has them, as the page does not show them.
    if (!number || !std::isfinite(*number) || !IsInGridRange(*number, DemandRange) || !demand || row < 0 ||
        col < 0 || row > m_Duration || static_cast<std::size_t>(row) >= demand->size() ||
        static_cast<std::size_t>(col) >= (*demand)[row].size())
        return false;
    return m_Demand.Edit(
        [row, col, &number](std::vector<std::vector<double>>& rows)
        {
            // Tested again, as the check above was made on a copy and not on these rows.
            if (static_cast<std::size_t>(row) < rows.size() &&
                static_cast<std::size_t>(col) < rows[row].size())
                rows[row][col] = *number;
        });
}

} // namespace Parcelia
