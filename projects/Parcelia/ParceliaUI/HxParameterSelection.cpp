/*
 * Keeps the state behind fitting one land use on chosen layers: which sampled layers are checked,
 * and the results last computed for them. `Bind` connects the ports, `OnShowPage` compares the
 * sampled layers with those seen before, `CalculateCoefficients` fills the results, and
 * `UseTheseParameters` writes them to the model. Three numberings meet here: layers, rows of
 * sampled layers, and result slots, where slot 0 is the constant and the next ones belong to the
 * checked rows in order. Results therefore make sense only with the check boxes they were computed
 * for.
 */
#include "HxParameterSelection.h"

#include "HxCalculateRegressionParameters.h"

#include "LandweaveLib/HxMessageBox.h"

#include <algorithm>
#include <cstdio>

namespace Parcelia
{

namespace
{

void ShowRegressionMessage(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(), LandweaveLib::UI::MB_OK);
}

} // namespace

// The window and the sample are kept by reference, so both must outlive this object; the sample is
// read afresh at each fit.
HxParameterSelection::HxParameterSelection(LandweaveLib::HxHostWindow& window, const HxMapSample& sample,
                                           RunWorker runWorker)
    : m_Signals(window), m_Sample(sample), m_RunWorker(std::move(runWorker))
{
    ResetResults();
}

HxParameterSelection::~HxParameterSelection()
{
    // The signals member is destroyed last, being declared first; cutting here ends the links
    // before the other members go.
    m_Signals.Cut();
}

void HxParameterSelection::Bind(HxModelController* controller)
{
    // A null controller leaves the earlier bindings and links in place; only the results and check
    // boxes start afresh.
    if (controller != nullptr)
    {
        // Drops the links of an earlier binding, which would otherwise go on posting for the old
        // port.
        m_Signals.Reset();
        m_LandSystems.Rebind(controller, "LandSystems");
        m_SampleSettings.Rebind(controller, "SampleSettings");
        m_SuitabilityLayers.Rebind(controller, "SuitabilityLayers");
        m_RegressionParameters.Rebind(controller, "SuitabilityRegressionParameters");
        // Must follow the rebinding, so that the link is made to the new port.
        m_Signals.PostOnChange(m_SuitabilityLayers.Get(), LayersChangedMessage);
    }
    ResetResults();
    // The boxes are indexed by sampled row, of which there can be no more than layers, so the
    // layer count is enough.
    m_LayerChecked.assign(LayerCount(), true);
    // With three layers, sampled flags of true, false, true differ from this start, so the first
    // `OnShowPage` unchecks the boxes; three false flags would leave them checked.
    m_SampledLayers.assign(LayerCount(), false);
}

std::size_t HxParameterSelection::LayerCount() const
{
    const auto layers = m_SuitabilityLayers.CopyValue();
    return layers ? layers->size() : 0;
}

std::vector<bool> HxParameterSelection::SampledFlags() const
{
    const auto settings = m_SampleSettings.CopyValue();
    return settings ? settings->SuitabilityMaps : std::vector<bool>();
}

std::vector<std::string> HxParameterSelection::GetLandSystems() const
{
    return m_LandSystems.CopyValue().value_or(std::vector<std::string>());
}

void HxParameterSelection::ResetResults()
{
    // One slot more than there are layers, for the constant in slot 0.
    const std::size_t count = LayerCount() + 1;
    m_ShownSignificances.assign(count, NoSignificance);
    m_ShownCoefficients.assign(count, 0.0);
    m_AucText = "AUC: N/A";
}

// The index is stored unchecked; fitting and writing test its range before they use it.
void HxParameterSelection::SetLandUseIndex(int index)
{
    m_LandUseIndex = index;
    ResetResults();
    m_Changed();
}

void HxParameterSelection::OnShowPage()
{
    const std::vector<bool> sampled = SampledFlags();
    if (sampled != m_SampledLayers)
    {
        m_LayerChecked.assign(LayerCount(), false);
        m_SampledLayers = sampled;
    }
    m_Changed();
}

// The marker 10.0 lies outside the 0 to 1 of a p-value and is stored unchanged, so an exact
// comparison is enough.
std::optional<double> HxParameterSelection::Significance(std::size_t k) const
{
    if (k >= m_ShownSignificances.size() || m_ShownSignificances[k] == NoSignificance)
        return std::nullopt;
    return m_ShownSignificances[k];
}

std::vector<HxParameterSelection::Row> HxParameterSelection::GetRows() const
{
    const std::vector<HxSuitabilityLayer> layers =
        m_SuitabilityLayers.CopyValue().value_or(std::vector<HxSuitabilityLayer>());
    const std::vector<bool> sampled = SampledFlags();
    std::vector<Row> rows;
    // Slot 0 is the constant, so the first checked row starts at 1. The slot advances on checked
    // rows only: with rows 0 and 2 checked, row 0 shows slot 1 and row 2 shows slot 2.
    std::size_t k = 1;
    for (std::size_t f = 0; f < layers.size() && f < sampled.size(); ++f)
    {
        if (!sampled[f])
            continue;
        const std::size_t c = rows.size();
        const bool checked = c < m_LayerChecked.size() && m_LayerChecked[c];
        Row row{f, layers[f].Name, checked, 0.0, std::nullopt};
        if (checked)
        {
            row.coefficient = k < m_ShownCoefficients.size() ? m_ShownCoefficients[k] : 0.0;
            row.significance = Significance(k);
            ++k;
        }
        rows.push_back(row);
    }
    return rows;
}

void HxParameterSelection::SetLayerChecked(std::size_t row, bool checked)
{
    // A row beyond the known boxes extends the list, with the rows between left unchecked.
    if (row >= m_LayerChecked.size())
        m_LayerChecked.resize(row + 1, false);
    m_LayerChecked[row] = checked;
    // Results belong to the boxes checked when they were computed; kept, they would be written onto
    // other layers.
    ResetResults();
    m_Changed();
}

bool HxParameterSelection::CalculateCoefficients()
{
    if (m_Sample.empty())
    {
        ShowRegressionMessage("No samples found. Please sample the maps first from the 'Sampling' dialog.");
        return false;
    }
    // The negative case is tested first, since the cast would turn it into a huge index.
    if (m_LandUseIndex < 0 || static_cast<std::size_t>(m_LandUseIndex) >= m_Sample.size())
    {
        ShowRegressionMessage("No samples found. Please sample the maps first from the 'Sampling' dialog.");
        return false;
    }
    const std::vector<std::vector<double>>& set = m_Sample[static_cast<std::size_t>(m_LandUseIndex)];
    HxCalculateRegressionParameters worker;
    // Column 0 of the sample goes in whatever is checked; the chosen layers' columns follow it.
    worker.m_SampleTable.push_back(set.empty() ? std::vector<double>() : set[0]);
    const std::vector<bool> sampled = SampledFlags();
    // Counts sampled layers, so it is both the sample's column and the row number plus one. With
    // layers 0, 2 and 3 sampled and rows 0 and 2 checked, the table gets columns 0, 1 and 3.
    std::size_t k = 0;
    for (std::size_t f = 0; f < LayerCount() && f < sampled.size(); ++f)
    {
        if (!sampled[f])
            continue;
        ++k;
        if (k - 1 < m_LayerChecked.size() && m_LayerChecked[k - 1] && k < set.size())
            worker.m_SampleTable.push_back(set[k]);
    }
    // Only column 0 was added, so no layer is left to fit on.
    if (worker.m_SampleTable.size() < 2)
    {
        ShowRegressionMessage("Please select at least one layer to perform regression on.");
        return false;
    }
    worker.m_LandUse = m_LandUseIndex;
    // A missing runner, or one that answers false, ends the call without a message; the results
    // shown before stay.
    if (!m_RunWorker || !m_RunWorker(worker, "Calculating regression parameters..."))
        return false;
    if (worker.m_Failed)
    {
        ShowRegressionMessage("Error while calculating regression parameters.");
        return false;
    }
    if (worker.m_NearSingular)
        ShowRegressionMessage("Could not find stable solution. Check parameters.");
    // Cleared only once the fit has succeeded, so slots beyond the new coefficients do not keep
    // old numbers.
    ResetResults();
    for (std::size_t j = 0; j < worker.m_Coefficients.size() && j < m_ShownCoefficients.size(); ++j)
    {
        m_ShownCoefficients[j] = worker.m_Coefficients[j];
        // A coefficient without a p-value is shown as not available.
        m_ShownSignificances[j] = j < worker.m_PValues.size() ? worker.m_PValues[j] : NoSignificance;
    }
    char text[64];
    // Six decimals are printed, so 0.85 becomes "AUC: 0.850000" with a dot as decimal point; a
    // longer text would be cut to fit the buffer.
    std::snprintf(text, sizeof text, "AUC: %lf", worker.m_Auc);
    m_AucText = text;
    m_Changed();
    return true;
}

bool HxParameterSelection::UseTheseParameters()
{
    const std::vector<Row> rows = GetRows();
    const auto checked = std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.checked; });
    if (checked >= 8)
    {
        ShowRegressionMessage("Please select at most seven layers to perform regression on.");
        return false;
    }
    const std::size_t layers = LayerCount();
    // This copy serves to refuse a bad index before an edit is begun.
    const auto current = m_RegressionParameters.CopyValue();
    if (!current || m_LandUseIndex < 0 || static_cast<std::size_t>(m_LandUseIndex) >= current->size())
        return false;
    const std::size_t landUse = static_cast<std::size_t>(m_LandUseIndex);
    bool written = false;
    m_RegressionParameters.Edit(
        [&](std::vector<std::vector<double>>& parameters)
        {
            // The index is tested again on the vector that the edit receives; leaving here keeps
            // `written` false, and the method reports that.
            if (landUse >= parameters.size())
                return;
            // The whole row is zeroed, not just lengthened, which is how unchecked and unsampled
            // layers get 0.0. With five layers it has at least six entries.
            std::vector<double>& row = parameters[landUse];
            // A short row would be written beyond its end: it gets its full length first.
            row.assign(std::max(row.size(), layers + 1), 0.0);
            row[0] = GetConstant();
            // The layer's own index counts here, not its row: with layers 0 and 3 checked, entries
            // 1 and 4 are written, since entry 0 is the constant.
            for (const Row& shown : rows)
                if (shown.checked)
                    row[shown.layer + 1] = shown.coefficient;
            written = true;
        });
    // Runs after the edit has returned, and only if something was written; the callback may be
    // unset.
    if (written && m_ProcessUIChanges)
        m_ProcessUIChanges();
    return written;
}

bool HxParameterSelection::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    // False tells the caller that the message is not this object's.
    if (message.m_Id != LayersChangedMessage)
        return false;
    OnSuitabilityLayersChanged();
    return true;
}

// Old check marks would fall on other layers of the new list, so all boxes are unchecked, unlike
// after `Bind`.
void HxParameterSelection::OnSuitabilityLayersChanged()
{
    ResetResults();
    m_LayerChecked.assign(LayerCount(), false);
    m_SampledLayers.assign(LayerCount(), false);
    m_Changed();
}

} // namespace Parcelia
