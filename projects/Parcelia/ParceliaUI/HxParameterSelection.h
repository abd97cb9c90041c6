#pragma once

#include "HxSampling.h"

#include <optional>
#include <string>
#include <vector>

namespace Parcelia
{

/// The logic of the Parameter-selection page without windows: the logistic fit of one land use on
/// the chosen sampled layers, the coefficients and significances it shows, and writing them into the
/// model's suitability regression parameters.
///
/// Results are tied to the layers checked when they were computed, so choosing another land use,
/// toggling a layer or a new list of layers clears them. Workers run through `RunWorker`; the
/// layers' change signal reaches this object as a message of the page's host window. Window thread
/// only otherwise.
class HxParameterSelection : public sigc::trackable
{
public:
    using RunWorker = HxSampling::RunWorker;
    static constexpr unsigned LayersChangedMessage = LandweaveLib::WM_APP + 116;
    /// A significance that marks "not available".
    static constexpr double NoSignificance = 10.0;

    /// One grid row of a sampled layer.
    struct Row
    {
        /// The layer's index in the suitability layers.
        std::size_t layer;
        std::string name;
        bool checked;
        double coefficient;
        /// None shows "N/A".
        std::optional<double> significance;
    };

    HxParameterSelection(LandweaveLib::HxHostWindow& window, const HxMapSample& sample, RunWorker runWorker);
    HxParameterSelection(const HxParameterSelection&) = delete;
    HxParameterSelection& operator=(const HxParameterSelection&) = delete;
    ~HxParameterSelection();

    /// Binds the four ports in `controller`'s model block and listens to the layers' changes; then
    /// every layer counts as checked and none as sampled, as the page starts.
    void Bind(HxModelController* controller);

    std::vector<std::string> GetLandSystems() const;
    int GetLandUseIndex() const { return m_LandUseIndex; }
    /// Another land use: the results are cleared.
    void SetLandUseIndex(int index);
    /// The page is shown: a new choice of sampled layers clears the check boxes.
    void OnShowPage();

    /// The constant's row: coefficient and significance.
    double GetConstant() const { return m_ShownCoefficients.empty() ? 0.0 : m_ShownCoefficients[0]; }
    std::optional<double> GetConstantSignificance() const { return Significance(0); }
    /// One row per sampled layer, in layer order.
    std::vector<Row> GetRows() const;
    /// Checks or unchecks the `row`-th sampled layer's box; the results are cleared.
    void SetLayerChecked(std::size_t row, bool checked);
    std::string GetAucText() const { return m_AucText; }

    /// Fits the chosen land use on the checked sampled layers under the working box; false, with a
    /// message box, without a sample for the land use or without a checked layer, or when the fit
    /// failed; an unstable solution is reported and still taken.
    bool CalculateCoefficients();
    /// Writes the shown coefficients into the land use's row of the regression parameters (unchecked
    /// and unsampled layers 0.0); refused, with a message box, for more than seven checked layers.
    bool UseTheseParameters();

    bool HandleMessage(LandweaveLib::HxWindowMessage& message);
    void OnSuitabilityLayersChanged();

    /// What the page shows changed: it rebuilds its grid.
    sigc::signal<void> m_Changed;
    /// Pushes pending edits into the model at once; by default they wait for the engine's next pass.
    std::function<void()> m_ProcessUIChanges;

private:
    void ResetResults();
    std::optional<double> Significance(std::size_t k) const;
    std::vector<bool> SampledFlags() const;
    std::size_t LayerCount() const;

    HxPortSignals m_Signals;
    const HxMapSample& m_Sample;
    RunWorker m_RunWorker;
    HxOutputPortPtr<std::vector<std::string>> m_LandSystems;
    HxParamInterfacePortPtr<HxSampleSettings> m_SampleSettings;
    HxParamInterfacePortPtr<std::vector<HxSuitabilityLayer>> m_SuitabilityLayers;
    HxParamInterfacePortPtr<std::vector<std::vector<double>>> m_RegressionParameters;

    int m_LandUseIndex = 0;
    std::vector<double> m_ShownSignificances;
    std::vector<double> m_ShownCoefficients;
    /// Per sampled row, in row order.
    std::vector<bool> m_LayerChecked;
    std::vector<bool> m_SampledLayers;
    std::string m_AucText = "AUC: N/A";
};

} // namespace Parcelia
