#pragma once

#include "HxGridsift.h"
#include "HxPageTable.h"
#include "HxPortPtr.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxThread.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Parcelia
{

/// The map sample: per land-use class, one column per sampled map.
using HxMapSample = std::vector<std::vector<std::vector<double>>>;

/// What the Sampling page's controls hold when an action reads them.
struct HxSampleControls
{
    int pctObservations = 0;
    int sampleDistance = 0;
    bool excludeNoData = false;
    bool balancedSample = false;
};

/// The logic of the Sampling page without windows: the sample settings and the choice of layers,
/// taking the map sample into the UI manager's sample, saving it as CSV files, and the squared
/// correlations between the suitability layers.
///
/// Workers run through `RunWorker`, which the page gives (the working box) and tests replace. The
/// suitability layers' change signal may fire on the simulation worker; it reaches this object as a
/// message of the page's host window, which drops it once the page is gone. Everything else runs on
/// the window thread.
class HxSampling : public sigc::trackable
{
public:
    /// Runs `worker` modally with `message`; true when the worker finished.
    using RunWorker = std::function<bool(CThreadT<1>& worker, const std::string& message)>;
    /// The message that carries a change of the suitability layers to the window thread.
    static constexpr unsigned LayersChangedMessage = LandweaveLib::WM_APP + 115;
    /// Status colours as 0xRRGGBB.
    static constexpr std::uint32_t SampleColour = 0x4CD84C;
    static constexpr std::uint32_t NoSampleColour = 0xFF8080;

    /// `window` receives the layers' changes and must outlive this object or drop its messages once
    /// gone; `sample` is the UI manager's map sample and `sampleTypes` the value types of its columns
    /// (this object's own without them).
    HxSampling(LandweaveLib::HxHostWindow& window, HxMapSample& sample, RunWorker runWorker,
               std::vector<HxSampleValueType>* sampleTypes = nullptr);
    HxSampling(const HxSampling&) = delete;
    HxSampling& operator=(const HxSampling&) = delete;
    ~HxSampling();

    /// Binds the four ports in `controller`'s model block and listens to the layers' changes; nothing
    /// without a controller.
    void Bind(HxModelController* controller);

    std::optional<HxSampleSettings> GetSettings() const { return m_SampleSettings.CopyValue(); }
    std::vector<HxSuitabilityLayer> GetLayers() const;
    /// Whether layer `row` is chosen for sampling; false beyond the flags.
    bool IsLayerChecked(std::size_t row) const;

    /// The settings edits: each writes the setting through the port. A percentage outside 0..100 and
    /// a negative distance are refused with a message box and change nothing (answer false).
    bool SetPctObservations(int value);
    bool SetSampleDistance(int value);
    void SetExcludeNoData(bool value);
    void SetBalancedSample(bool value);
    void SetLayerChecked(std::size_t row, bool checked);

    /// Takes a sample of the land-use map and the chosen layers with the controls' settings into the
    /// UI manager's sample; false, with a message box, when no layer is chosen or a setting is out of
    /// range, and false when the worker did not finish.
    bool TakeSample(const HxSampleControls& controls);
    /// Asks for a file name and writes one file per sample set; "No sample taken yet." without a
    /// sample. True when every file was written.
    bool SaveSample();
    /// Writes the files of `sample` after the file prompt ("Save sample", starting in the project's
    /// folder), its columns as `types` says; a file that could not be written keeps what it held and
    /// is named, with the reason, in one message box for all. False when the prompt was cancelled,
    /// the sample is empty or a file could not be written.
    bool SaveSamples(const HxMapSample& sample, const std::vector<HxSampleValueType>& types = {});
    /// Writes sample set k to `<folder>/<stem>_<k><extension>` of `path` (`SaveSampleFiles`);
    /// answers the message of every file that could not be written.
    [[nodiscard]] static std::vector<std::string>
    WriteSampleFiles(const HxMapSample& sample, const std::string& path,
                     const std::vector<HxSampleValueType>& types = {});

    /// Computes the correlation matrix of all suitability layers; false, with a message box, without
    /// layers, and false when the worker did not finish or failed (the matrix then stays).
    bool UpdateCorrelationMatrix();
    /// Entry [j][i] for j > i the correlation of layers i and j; empty until computed.
    const std::vector<std::vector<double>>& GetCorrelations() const { return m_Correlations; }
    /// r² of layers `col` and `row` for the grid: only on and below the diagonal, once computed.
    std::optional<double> SquaredCorrelation(std::size_t row, std::size_t col) const;

    bool HasSample() const { return !m_Sample.empty(); }
    std::string GetStatusText() const { return HasSample() ? "Sample OK" : "No sample taken yet"; }
    std::uint32_t GetStatusColour() const { return HasSample() ? SampleColour : NoSampleColour; }

    /// The page's host window hands its messages here; answers whether the message was the page's.
    bool HandleMessage(LandweaveLib::HxWindowMessage& message);
    /// Gives the sample settings one flag per suitability layer (new ones false, surplus dropped)
    /// and fires `m_LayersChanged`. Window thread.
    void OnSuitabilityLayersChanged();

    /// The list of layers changed: the page rebuilds its grid.
    sigc::signal<void> m_LayersChanged;
    /// A sample was taken: the page shows the status.
    sigc::signal<void> m_SampleChanged;
    /// Pushes pending edits into the model at once; by default they wait for the engine's next pass.
    std::function<void()> m_ProcessUIChanges;
    /// The folder of the project's file, where the file prompt of a save starts; without one (or an
    /// empty answer) it starts in the folder of the land-use map.
    std::function<std::string()> m_ProjectFolder;

private:
    HxPortSignals m_Signals;
    HxMapSample& m_Sample;
    std::vector<HxSampleValueType> m_OwnSampleTypes;
    std::vector<HxSampleValueType>& m_SampleTypes;
    RunWorker m_RunWorker;
    HxParamInterfacePortPtr<HxSampleSettings> m_SampleSettings;
    HxParamInterfacePortPtr<std::vector<HxSuitabilityLayer>> m_SuitabilityLayers;
    HxOutputPortPtr<LandweaveLib::File::HxFileName> m_InitialLandSystemMap;
    HxOutputPortPtr<LandweaveLib::File::HxFileName> m_CurrentWorkingDirectory;
    std::vector<std::vector<double>> m_Correlations;
};

} // namespace Parcelia
