#pragma once

#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/thread/mutex.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace LandweaveSDK
{
class HxSimulationProgress;
}

/// The map log of a run: at each chosen moment it walks all maps of the model and stores every chosen
/// map of a chosen block as `m_OutputFolder` / block XML id / display name + "_" + moment + extension.
///
/// `Connect` ties it to the controller's step signal, whose slot runs on the simulation worker;
/// `GetSettings` and `SetSettings` may be called from any thread at any time (under the settings
/// mutex), and a logging cycle works on the copy it took at its start, so a change reaches the next
/// moment. `Connect`, `Disconnect` and `Clear` are called while no simulation runs. Maps are stored
/// with `HxMap::Export`, which leaves a raster map's own file name alone, so windows may read the
/// maps meanwhile.
class HxLogMapVisitor : public HxMapVisitor, public sigc::trackable
{
public:
    struct Settings
    {
        /// Per block XML id, the identities of the maps to log.
        std::map<std::string, std::set<HxMapElement::MapID>> m_MapsToLog;
        /// The folder under which the files go.
        std::string m_OutputFolder;
        /// How the moment is written in file names: 0 the year, 1 the date, any other value the date
        /// and time. The host always sets it; it starts as the date.
        int m_TimeFormat = 1;
        /// The simulation moments at which maps are written.
        std::vector<boost::posix_time::ptime> m_LogMoments;
        /// Extension of raster map files; it selects the raster format.
        std::string m_RasterExtension = ".rst";
        /// Extension of network map files.
        std::string m_NetworkExtension = ".shp";

        /// Empties the maps, the folder and the moments; the time format and the extensions stay.
        void Clear();
    };

    HxLogMapVisitor();
    HxLogMapVisitor(const HxLogMapVisitor&) = delete;
    HxLogMapVisitor& operator=(const HxLogMapVisitor&) = delete;
    /// Disconnects and deletes the progress copy.
    ~HxLogMapVisitor() override;

    /// Stores the element's map when its block and identity are selected; see the class comment.
    void Visit(HxNetworkMapElement& element) override;
    void Visit(HxRasterMapElement& element) override;

    /// `Disconnect`, then empties the shared settings (`Settings::Clear`).
    virtual void Clear();
    /// Disconnects when connected, keeps the controller and a copy of its progress reporter, and
    /// connects `LogMapItems` (virtually) to its step signal; answers whether it is connected.
    virtual bool Connect(HxModelController& controller);
    /// Ends the connection, deletes the progress copy and forgets the controller.
    virtual void Disconnect();
    /// One logging cycle: takes a copy of the settings and, when `t` is a log moment, stores every
    /// selected map of the model (progress "Logging maps"). The phase is not consulted. A map that
    /// cannot be stored is skipped and, once a connection, told in a message box with its file and the
    /// reason; an exception of a store leaves the cycle.
    virtual void LogMapItems(boost::posix_time::ptime t, HxModelController::ComputationPhase phase);

    /// A copy of the shared settings.
    Settings GetSettings() const;
    /// Replaces the shared settings; the next moment uses them.
    void SetSettings(const Settings& settings);
    bool IsConnected() const { return m_StepConnection.connected(); }

private:
    void LogMap(const HxMapElement& element, const std::string& extension);

    mutable boost::mutex m_SettingsMutex;
    Settings m_SharedSettings;
    Settings m_WorkingSettings;
    HxModelController* m_Controller;
    sigc::connection m_StepConnection;
    std::string m_MomentSuffix;
    LandweaveSDK::HxSimulationProgress* m_Progress;
    /// Files that could not be stored in this cycle, "file: reason", and every file told since the
    /// connection began, so that a map that fails at each moment is told once.
    std::vector<std::string> m_Failures;
    std::set<std::string> m_Told;
};
