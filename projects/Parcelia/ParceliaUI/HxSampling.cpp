/*
 * Keeps the sampling settings in the model's ports and turns them into worker runs. The setters
 * edit the settings port; TakeSample combines the stored layer flags with the controls' values,
 * runs the sampler and puts its result into the shared sample, which SaveSample later writes out.
 * A change of the layers comes in as a window message through HandleMessage, which clears the
 * correlations and fits the flags to the new list. Bind must come first, since unbound ports yield
 * no layers and ignore edits.
 */
#include "HxSampling.h"

#include "HxCalculateCorrelationMatrix.h"
#include "HxGridsift.h"
#include "HxSampleWriter.h"

#include "LandweaveLib/HxMessageBox.h"

#include <boost/filesystem/path.hpp>

namespace Parcelia
{

namespace
{

void Tell(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(), LandweaveLib::UI::MB_OK);
}

} // namespace

// m_SampleTypes is a reference to the caller's vector or to m_OwnSampleTypes. The own vector must
// stay declared before it, so that it exists when the reference is bound.
HxSampling::HxSampling(LandweaveLib::HxHostWindow& window, HxMapSample& sample, RunWorker runWorker,
                       std::vector<HxSampleValueType>* sampleTypes)
    : m_Signals(window), m_Sample(sample),
      m_SampleTypes(sampleTypes != nullptr ? *sampleTypes : m_OwnSampleTypes),
      m_RunWorker(std::move(runWorker))
{
}

// The body runs before the members are destroyed, so the signals are cut while the port pointers
// still exist.
HxSampling::~HxSampling()
{
    m_Signals.Cut();
}

void HxSampling::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    // The old links go before the ports are looked up again, and the new one is made last because
    // it needs the layers port just found.
    m_Signals.Reset();
    m_SampleSettings.Rebind(controller, "SampleSettings");
    m_SuitabilityLayers.Rebind(controller, "SuitabilityLayers");
    m_InitialLandSystemMap.Rebind(controller, "InitialLandSystemMap");
    m_CurrentWorkingDirectory.Rebind(controller, "CurrentWorkingDirectory");
    m_Signals.PostOnChange(m_SuitabilityLayers.Get(), LayersChangedMessage);
}

std::vector<HxSuitabilityLayer> HxSampling::GetLayers() const
{
    return m_SuitabilityLayers.CopyValue().value_or(std::vector<HxSuitabilityLayer>());
}

bool HxSampling::IsLayerChecked(std::size_t row) const
{
    const auto settings = GetSettings();
    // There may be fewer flags than layers, so a row beyond them reads as unchecked instead of
    // going out of range.
    return settings && row < settings->SuitabilityMaps.size() && settings->SuitabilityMaps[row];
}

bool HxSampling::SetPctObservations(int value)
{
    if (value < 0 || value > 100)
    {
        Tell("Please enter an integer between 0 and 100.");
        return false;
    }
    m_SampleSettings.Edit([value](HxSampleSettings& settings) { settings.PctObservations = value; });
    return true;
}

bool HxSampling::SetSampleDistance(int value)
{
    if (value < 0)
    {
        Tell("Please enter an integer between 0 and 2147483647.");
        return false;
    }
    m_SampleSettings.Edit([value](HxSampleSettings& settings) { settings.SampleDistance = value; });
    return true;
}

void HxSampling::SetExcludeNoData(bool value)
{
    m_SampleSettings.Edit([value](HxSampleSettings& settings) { settings.ExcludeNoData = value; });
}

void HxSampling::SetBalancedSample(bool value)
{
    m_SampleSettings.Edit([value](HxSampleSettings& settings) { settings.BalancedSample = value; });
}

void HxSampling::SetLayerChecked(std::size_t row, bool checked)
{
    m_SampleSettings.Edit(
        [row, checked](HxSampleSettings& settings)
        {
            // Grows the flags just far enough to reach the row: with 2 flags and row 4 there are
            // then 5, and rows 2 and 3 are false.
            if (row >= settings.SuitabilityMaps.size())
                settings.SuitabilityMaps.resize(row + 1, false);
            settings.SuitabilityMaps[row] = checked;
        });
}

// The layer flags come from the stored settings, but the percentage, distance and switches come
// from the controls. The checks run before the worker starts, so a refused call leaves the earlier
// sample in place.
bool HxSampling::TakeSample(const HxSampleControls& controls)
{
    const std::vector<HxSuitabilityLayer> layers = GetLayers();
    const HxSampleSettings settings = GetSettings().value_or(HxSampleSettings());
    std::vector<std::string> files;
    // Both bounds are needed because flags and layers live in separate ports and may differ in
    // length for a while. With 3 layers and 2 flags, the third layer is left out.
    for (std::size_t row = 0; row < layers.size() && row < settings.SuitabilityMaps.size(); ++row)
        if (settings.SuitabilityMaps[row])
            files.push_back(layers[row].Filename.GetNative());
    if (files.empty())
    {
        Tell("Select at least one suitability map.");
        return false;
    }
    if (controls.pctObservations < 0 || controls.pctObservations > 100)
    {
        Tell("Please enter an integer between 0 and 100.");
        return false;
    }
    if (controls.sampleDistance < 0)
    {
        Tell("Please enter an integer between 0 and 2147483647.");
        return false;
    }

    HxGridsift sampler;
    // The control holds a percentage and the sampler takes a fraction: 25 becomes 0.25. Dividing
    // by 100.0 avoids integer division, which would give 0 for anything below 100.
    sampler.m_Fraction = controls.pctObservations / 100.0;
    sampler.m_MinimumDistance = controls.sampleDistance;
    sampler.m_ExcludeNoData = controls.excludeNoData;
    // The two switches are opposites: a balanced sample means no common sample.
    sampler.m_CommonSample = !controls.balancedSample;
    const auto landUse = m_InitialLandSystemMap.CopyValue();
    // The land-use map takes entry 0 and the chosen layers follow from entry 1. An unbound port
    // still fills entry 0, so the layers do not move up.
    sampler.m_MapFiles.push_back(landUse ? landUse->GetNative() : std::string());
    sampler.m_MapFiles.insert(sampler.m_MapFiles.end(), files.begin(), files.end());
    // Without a finished run the sample and its types both stay as they were.
    if (!m_RunWorker || !m_RunWorker(sampler, "Taking samples..."))
        return false;
    // Sample and types are replaced together, since the types describe the sample's columns. The
    // signal comes last so that listeners find both in place.
    m_Sample.assign(sampler.m_Samples.begin(), sampler.m_Samples.end());
    m_SampleTypes = sampler.m_ColumnTypes;
    if (m_ProcessUIChanges)
        m_ProcessUIChanges();
    m_SampleChanged();
    return true;
}

bool HxSampling::SaveSample()
{
    if (m_Sample.empty())
    {
        Tell("No sample taken yet.");
        return false;
    }
    return SaveSamples(m_Sample, m_SampleTypes);
}

bool HxSampling::SaveSamples(const HxMapSample& sample, const std::vector<HxSampleValueType>& types)
{
    std::string folder = m_ProjectFolder ? m_ProjectFolder() : std::string();
    // The land-use map's folder is only the second choice, used when the project's folder is not
    // known.
    if (folder.empty())
        if (const auto landUse = m_InitialLandSystemMap.CopyValue(); landUse && !landUse->IsNoFile())
            folder = boost::filesystem::path(landUse->GetNative()).parent_path().string();
    LandweaveLib::UI::HxFilePrompt prompt;
    prompt.open = false;
    prompt.title = "Save sample";
    prompt.filter = "Comma Separated Values (*.csv)|*.csv||";
    prompt.defaultExtension = "csv";
    // Without any folder the prompt gets the bare file name.
    prompt.initialName =
        folder.empty() ? "map_samples.csv" : (boost::filesystem::path(folder) / "map_samples.csv").string();
    prompt.flags = LandweaveLib::UI::OFN_HIDEREADONLY;
    std::string path;
    int filterIndex = 1;
    if (!LandweaveLib::UI::GetMessageBoxHandler().PromptForFile(prompt, path, filterIndex) || sample.empty())
        return false;
    const std::vector<std::string> problems = WriteSampleFiles(sample, path, types);
    if (problems.empty())
        return true;
    LandweaveLib::UI::ShowMessageBox(JoinSampleFileMessages(problems), std::string(),
                                     LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    return false;
}

std::vector<std::string> HxSampling::WriteSampleFiles(const HxMapSample& sample, const std::string& path,
                                                      const std::vector<HxSampleValueType>& types)
{
    return SaveSampleFiles(path, sample, types);
}

bool HxSampling::UpdateCorrelationMatrix()
{
    const std::vector<HxSuitabilityLayer> layers = GetLayers();
    if (layers.empty())
    {
        Tell("At least one suitability layer is required for this.");
        return false;
    }
    HxCalculateCorrelationMatrix worker(layers);
    // The order of the tests matters: m_Failed is read only after the worker has run. A worker can
    // finish and still have failed, so both are checked before the old matrix is replaced.
    if (!m_RunWorker || !m_RunWorker(worker, "Calculating correlation matrix...") || worker.m_Failed)
        return false;
    m_Correlations = worker.m_Matrix;
    return true;
}

std::optional<double> HxSampling::SquaredCorrelation(std::size_t row, std::size_t col) const
{
    // Cells above the diagonal stay empty because they would repeat those below it. The size
    // checks also cover the time before the first calculation and after a change of layers, when
    // the matrix is empty.
    if (col > row || row >= m_Correlations.size() || col >= m_Correlations[row].size())
        return std::nullopt;
    // Squaring drops the sign: correlations of -0.5 and 0.5 both give 0.25.
    const double r = m_Correlations[row][col];
    return r * r;
}

bool HxSampling::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id != LayersChangedMessage)
        return false;
    OnSuitabilityLayersChanged();
    return true;
}

void HxSampling::OnSuitabilityLayersChanged()
{
    // The matrix is indexed by layer position, so it no longer fits once the list has changed.
    m_Correlations.clear();
    const std::size_t count = GetLayers().size();
    const auto settings = GetSettings();
    // Edits the port only when the count differs, so a change that keeps the count causes no
    // further port change. Flags are kept by position: 5 flags for 3 layers leave the first three.
    if (settings && settings->SuitabilityMaps.size() != count)
        m_SampleSettings.Edit([count](HxSampleSettings& value)
                              { value.SuitabilityMaps.resize(count, false); });
    // Fired last, so a listener that reads the flags finds them already fitted to the new list.
    m_LayersChanged();
}

} // namespace Parcelia
