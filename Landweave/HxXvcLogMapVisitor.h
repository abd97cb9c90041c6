#pragma once

#include "HxXvcLogFile.h"

#include "HxStepDoneRelay.h"
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

/// The map log for the map-comparison program: at each log moment it stores the chosen maps of the
/// model below the log file's folder L as L/<block>/<simulation>/<display name>_<moment>.rst (".shp"
/// for network maps), copies their legends to L/Legends and merges one line per stored raster map
/// into the log file.
///
/// Passes run on the simulation worker, in the controller's worker step signal; the settings, the
/// legends folder and the connection are guarded by a mutex, and a pass works on the copy it takes
/// at its start, so settings saved while connected take effect at the next pass. `Connect`,
/// `Disconnect` and `Clear` belong to the window thread; the worker's slot is never cut while it may
/// be emitted, only made inactive.
class HxXvcLogMapVisitor : public HxMapVisitor, public sigc::trackable
{
public:
    struct Settings
    {
        /// Block name (underscores kept) → the map elements of that block to log.
        std::map<std::string, std::set<HxMapElement::MapID>> maps;
        std::string logFile;
        /// The folder of this run below each block folder; neither separators nor "..".
        std::string simulationName;
        /// 0 the year, 1 the date, 2 the date and time, in map file names.
        int timeFormat = 1;
        std::vector<boost::posix_time::ptime> moments;
        /// Disconnect once the latest moment has been logged.
        bool turnOffAfterLastMoment = true;
    };

    HxXvcLogMapVisitor();
    /// Waits for a pass that is running.
    ~HxXvcLogMapVisitor() override;
    HxXvcLogMapVisitor(const HxXvcLogMapVisitor&) = delete;
    HxXvcLogMapVisitor& operator=(const HxXvcLogMapVisitor&) = delete;

    Settings GetSettings() const;
    void SetSettings(const Settings& settings);
    /// The project's legends folder, from which legends are copied; set before `Connect`.
    void SetLegendsFolder(const std::string& folder);
    bool IsConnected() const;
    /// Makes the connection to the worker step signal of `controller` without letting its passes log,
    /// so that a `Connect` while a run goes on finds it made and never touches the signal the worker
    /// emits. Call while no pass can run (the model just initialised).
    void Attach(HxModelController& controller);
    /// Lets the passes of `controller` log; answers whether they do. The mask collection file is
    /// written by the next pass when it is missing or the log file changed since the last pass: model
    /// maps are read only in a pass.
    bool Connect(HxModelController& controller);
    void Disconnect();
    /// `Disconnect`, then empties the maps, the log file, the simulation name and the moments.
    void Clear();
    /// One pass at `time` of the connected controller. Maps that cannot be stored, and a log file
    /// that cannot be written, are named with the reason in one message box at the end of the pass,
    /// each once a run (from `Connect`, or from a pass of the reset phase); the run goes on, and
    /// what was logged before stays.
    void WriteLog(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);

    void Visit(HxNetworkMapElement& element) override;
    void Visit(HxRasterMapElement& element) override;

    /// Replaces "regions.msk" in the log file's folder by one mask per region block of the connected
    /// model, whose region map is stored beside it; no file when no region map could be stored. Reads
    /// model maps: call it where a pass may run (the worker's step signal, or the engine held idle).
    /// Answers what could not be written (a region map or the mask file) with the reason, one line
    /// each; empty when everything was written.
    [[nodiscard]] std::vector<std::string> WriteMaskCollectionFile();

    /// The time text of `time` in file names: format 0 the year, 1 the date, otherwise the date and
    /// time, each ':' turned into '_'.
    static std::string TimeText(boost::posix_time::ptime time, int timeFormat);

private:
    friend class HxStepDoneRelay<HxXvcLogMapVisitor>;
    void OnStepDone(HxModelController* controller, boost::posix_time::ptime time,
                    HxModelController::ComputationPhase phase);
    /// Stores the element's map when chosen; answers the stored file's name, empty when none.
    std::string LogMap(const HxMapElement& element, const std::string& extension);
    /// Adds `line` to the pass's failures unless `key` was told this run.
    void Tell(const std::string& key, const std::string& line);
    [[nodiscard]] static std::vector<std::string> WriteMaskCollectionFile(HxModelController* controller,
                                                                          const std::string& logFile);

    /// Guards `m_Settings`, `m_LegendsFolder`, `m_Controller`, `m_Active`, the relay's connections,
    /// `m_MaskDue`, `m_PassLogFile` and `m_Reconnected`.
    mutable std::mutex m_Mutex;
    Settings m_Settings;
    std::string m_LegendsFolder;
    HxModelController* m_Controller = nullptr;
    bool m_Active = false;
    /// The next pass writes the mask collection file first.
    bool m_MaskDue = false;
    /// The log file of the last pass.
    std::string m_PassLogFile;
    /// Set by `Connect`: the next pass starts a run, whose failures are told afresh.
    bool m_Reconnected = false;

    /// One pass at a time; guards the pass's state below.
    std::mutex m_PassMutex;
    Settings m_ActiveSettings;
    std::string m_TimeSuffix;
    HxXvcLogFile::Entries m_Entries;
    LandweaveSDK::HxSimulationProgress* m_Progress = nullptr;
    /// The files whose failure this run has told, and the failures of the running pass.
    std::set<std::string> m_Reported;
    std::vector<std::string> m_Failures;

    /// Its connections are guarded by `m_Mutex`.
    HxStepDoneRelay<HxXvcLogMapVisitor> m_Relay{this};
};
