#include "HxSampling.h"

#include "HxCalculateCorrelationMatrix.h"
#include "HxGridsift.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveLib/HxMessageBox.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include <locale>
#include <sstream>

namespace Parcelia
{

namespace
{

void Tell(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(), LandweaveLib::UI::MB_OK);
}

// 17 significant digits in the C locale, as "%.17g" writes them.
std::string NumberText(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << value;
    return text.str();
}

// Writes one sample set to a new file `temporary`, one record per sampled cell.
bool WriteSampleSet(const std::vector<std::vector<double>>& set, const std::string& temporary)
{
    const std::size_t rows = set.empty() ? 0 : set.front().size();
    if (rows == 0)
        return LandweaveLib::IO::WriteFileAtomically(temporary, std::string());
    LandweaveLib::IO::HxCsvFile file(false, ",");
    file.SetFileName(LandweaveLib::File::HxFileName(temporary));
    std::vector<std::string> record(set.size());
    for (std::size_t row = 0; row < rows; ++row)
    {
        for (std::size_t column = 0; column < set.size(); ++column)
            record[column] = row < set[column].size() ? NumberText(set[column][row]) : std::string();
        if (!file.AppendRecord(LandweaveLib::IO::HxCsvFile::Record(record), true))
        {
            file.Close();
            return false;
        }
    }
    file.Close();
    return true;
}

} // namespace

HxSampling::HxSampling(LandweaveLib::HxHostWindow& window, HxMapSample& sample, RunWorker runWorker)
    : m_Signals(window), m_Sample(sample), m_RunWorker(std::move(runWorker))
{
}

HxSampling::~HxSampling()
{
    m_Signals.Cut();
}

void HxSampling::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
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
            if (row >= settings.SuitabilityMaps.size())
                settings.SuitabilityMaps.resize(row + 1, false);
            settings.SuitabilityMaps[row] = checked;
        });
}

bool HxSampling::TakeSample(const HxSampleControls& controls)
{
    const std::vector<HxSuitabilityLayer> layers = GetLayers();
    const HxSampleSettings settings = GetSettings().value_or(HxSampleSettings());
    std::vector<std::string> files;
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
    sampler.m_Fraction = controls.pctObservations / 100.0;
    sampler.m_MinimumDistance = controls.sampleDistance;
    sampler.m_ExcludeNoData = controls.excludeNoData;
    sampler.m_CommonSample = !controls.balancedSample;
    const auto landUse = m_InitialLandSystemMap.CopyValue();
    sampler.m_MapFiles.push_back(landUse ? landUse->GetNative() : std::string());
    sampler.m_MapFiles.insert(sampler.m_MapFiles.end(), files.begin(), files.end());
    if (!m_RunWorker || !m_RunWorker(sampler, "Taking samples..."))
        return false;
    m_Sample.assign(sampler.m_Samples.begin(), sampler.m_Samples.end());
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
    return SaveSamples(m_Sample);
}

bool HxSampling::SaveSamples(const HxMapSample& sample)
{
    LandweaveLib::UI::HxFilePrompt prompt;
    prompt.open = false;
    prompt.filter = "Comma Separated Values (*.csv)|*.csv||";
    prompt.defaultExtension = "csv";
    prompt.initialName = "map_samples.csv";
    prompt.flags = LandweaveLib::UI::OFN_HIDEREADONLY;
    std::string path;
    int filterIndex = 1;
    if (!LandweaveLib::UI::GetMessageBoxHandler().PromptForFile(prompt, path, filterIndex) || sample.empty())
        return false;
    return WriteSampleFiles(sample, path);
}

bool HxSampling::WriteSampleFiles(const HxMapSample& sample, const std::string& path)
{
    const boost::filesystem::path chosen(path);
    bool written = true;
    for (std::size_t k = 0; k < sample.size(); ++k)
    {
        const std::string name =
            (boost::format("%1%_%2%%3%") % chosen.stem().string() % k % chosen.extension().string()).str();
        const std::string file = (chosen.parent_path() / name).string();
        // A failed write leaves the old file of that name as it was.
        const std::optional<std::string> target = LandweaveLib::IO::ReplacementTarget(file);
        if (!target)
        {
            written = false;
            continue;
        }
        const std::string temporary = LandweaveLib::IO::TemporarySiblingName(*target);
        boost::system::error_code error;
        if (!WriteSampleSet(sample[k], temporary) || !LandweaveLib::IO::KeepPermissions(temporary, *target))
        {
            boost::filesystem::remove(temporary, error);
            written = false;
            continue;
        }
        boost::filesystem::rename(temporary, *target, error);
        if (error)
        {
            boost::filesystem::remove(temporary, error);
            written = false;
        }
    }
    return written;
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
    if (!m_RunWorker || !m_RunWorker(worker, "Calculating correlation matrix...") || worker.m_Failed)
        return false;
    m_Correlations = worker.m_Matrix;
    return true;
}

std::optional<double> HxSampling::SquaredCorrelation(std::size_t row, std::size_t col) const
{
    if (col > row || row >= m_Correlations.size() || col >= m_Correlations[row].size())
        return std::nullopt;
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
    m_Correlations.clear();
    const std::size_t count = GetLayers().size();
    const auto settings = GetSettings();
    if (settings && settings->SuitabilityMaps.size() != count)
        m_SampleSettings.Edit([count](HxSampleSettings& value)
                              { value.SuitabilityMaps.resize(count, false); });
    m_LayersChanged();
}

} // namespace Parcelia
