#pragma once

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/signal.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HxElementaryModelBlock;
class HxInterfacePortBase;
class HxScenarioManager;

/// The root of the model tree, owned by the project document: a composite named "ModelController"
/// that also owns the scenario manager and the progress reporter of long framework operations, and
/// carries the model's signals.
///
/// It reads and writes the model part of a project file, couples the model by connecting every
/// port connection of the tree, brings the blocks to the start time after a project is read, hands
/// changes made in the user interface to the blocks, and finds ports by block and port name.
///
/// Threads: reading, writing, coupling and the port lookups run while no simulation runs;
/// `PostOnRead`, `ProcessUIChanges` and `m_StepDone` belong to the simulation worker;
/// `m_UIStepDone` and `m_UIRunDone` are emitted by the host on its window thread. `ProcessUIChanges` holds
/// `HxInterfacePortBase::m_Mutex` while blocks take user-interface values over and while
/// `m_ModelBlockNeedsUpdate` is emitted, so a slot of that signal must not take the mutex.
/// `m_UserInterfaceModified` may be set from any thread.
class HxModelController : public HxCompositeModelBlock
{
public:
    /// The kind of an engine pass, as passed to the step signals.
    enum ComputationPhase
    {
        EUpdate = 0,
        EStep = 1,
        EReset = 2
    };

    using StepSignal = sigc::signal<void, boost::posix_time::ptime, ComputationPhase>;
    /// The time an action of the host reached, and whether it got where it was asked to go.
    using RunSignal = sigc::signal<void, boost::posix_time::ptime, bool>;

    /// Named "ModelController", no blocks, a progress reporter without callback, all maps shown and a
    /// new scenario manager.
    HxModelController();
    /// Deletes the scenario manager, then the blocks.
    ~HxModelController() override;

    /// Reads the model part of a project from the `model` element: "ShowAllMaps" of "modelSettings"
    /// when present, the blocks of "modelBlocks", the connections of "modelConnections" and the
    /// "scenarios"; then couples the model (`ConnectModel`).
    void OnRead(const xercesc::DOMElement* element) override;
    /// Lets every elementary block prepare (`PreOnWrite`; an error names the block, as the other
    /// block calls do), then writes "ShowAllMaps" into the
    /// existing "modelSettings" child (or a new one) and appends "modelBlocks", "modelConnections"
    /// and "scenarios".
    void OnWrite(xercesc::DOMElement* element) const override;
    /// Empties the scenario manager and the tree.
    void Clear() override;

    /// Connects every connection of the tree, in order, then emits `m_ModelConnected`. A port that
    /// refuses its output gives 1002 naming both ports and their blocks; connections made before stay
    /// and the signal is not emitted. Two connections that feed one innermost input port from
    /// different output ports give 1002 naming the input port and both output ports, before any port
    /// is connected. Errors of the signal's slots (the engine's coupling errors) pass through.
    void ConnectModel();
    /// Disconnects the input ports of every top-level block, then `ConnectModel`.
    void ReconnectModel();
    /// Re-couples after the host put `blocks` into the tree (each having read its data), then brings
    /// each to the given time and connects it to the user interface.
    void ModelBlocksAdded(const std::vector<HxElementaryModelBlock*>& blocks, boost::posix_time::ptime time);
    /// After a project is read, on the simulation worker: for every elementary block in tree order,
    /// at its last calculation moment at or before `startTime`: time lines, the block's
    /// `PostOnRead` and its connection to the user interface. Reports progress "Reading data".
    virtual void PostOnRead(boost::posix_time::ptime startTime);

    /// Under `HxInterfacePortBase::m_Mutex`, lets every elementary block take pending user-interface
    /// changes over and emits `m_ModelBlockNeedsUpdate` for each block that had any; then clears the
    /// modified flag.
    void ProcessUIChanges();
    /// Marks that a value was set through an interface port.
    void OnInterfacePortValueSet();
    bool IsUserInterfaceModified() const;

    /// The elementary blocks of the tree, depth first in children order: the order of the engine.
    std::vector<HxElementaryModelBlock*> GetElementaryModelBlocks() const;
    /// The interface port `portName` of the first elementary block whose XML id is `modelBlockId`;
    /// null when that block has no such port or no block has the id. Note the order: port first.
    HxInterfacePortBase* FindInterfacePort(const std::string& portName,
                                           const std::string& modelBlockId) const;
    /// The output port `portName` of the first elementary block whose XML id is `modelBlockId`.
    HxOutputPortBase* FindOutputPort(const std::string& portName, const std::string& modelBlockId) const;

    /// The files of every elementary block that has any, keyed by the block's XML id.
    std::map<std::string, LandweaveLib::File::HxFileNameCollection> GetExternalFileNames() const;
    /// Gives each block named by a key its files, through the scenario manager. Keys that name no
    /// elementary block are skipped. Clears the modified flag at the end, also on an error.
    void SetExternalFileNames(const std::map<std::string, LandweaveLib::File::HxFileNameCollection>& files);

    HxScenarioManager& GetScenarioManager() { return *m_ScenarioManager; }
    const HxScenarioManager& GetScenarioManager() const { return *m_ScenarioManager; }
    void SetShowAllMaps(bool showAllMaps) { m_ShowAllMaps = showAllMaps; }

    /// Emitted by the host on its window thread for every pass the engine reports.
    StepSignal m_UIStepDone;
    /// Emitted by the host on its window thread once per action of its user (an update, a step, a
    /// run to a time, a reset) that computed at least one pass, after the action's last
    /// `m_UIStepDone` and once the engine is idle again: the time of the last pass, and true when the
    /// action got where it was asked to go (a run: its end time or a pause), false when it was
    /// stopped or failed.
    RunSignal m_UIRunDone;
    /// Emitted by the engine on the simulation worker after every finished pass.
    StepSignal m_StepDone;
    /// Emitted when the maps of a block changed.
    sigc::signal<void> m_MapsUpdated;
    /// Emitted at the end of a successful `ConnectModel`.
    sigc::signal<void, const HxModelController&> m_ModelConnected;
    /// Emitted by `ProcessUIChanges`, under `HxInterfacePortBase::m_Mutex`, for each block whose
    /// parameters changed.
    sigc::signal<void, HxElementaryModelBlock&> m_ModelBlockNeedsUpdate;
    /// The progress of reading data and of the engine's passes; the host sets its callback.
    LandweaveSDK::HxSimulationProgress m_Progress;

protected:
    /// Whether blocks publish all their maps.
    bool ShowAllMaps() const override;
    /// Emits `m_MapsUpdated`.
    void UpdateMaps() override;

    /// The controller's own connections, then those of each top-level block's subtree.
    std::vector<HxModelConnection> GetAllModelConnections() const;
    /// Appends what `GetAllModelConnections` answers to `connections`.
    void AppendAllModelConnections(std::vector<HxModelConnection>& connections) const;
    /// Reads "ShowAllMaps" from `modelSettings` when it is there and holds a flag.
    void ReadModelSettings(const xercesc::DOMElement* modelSettings);
    /// Appends "ShowAllMaps" to `modelSettings`.
    void WriteModelSettings(xercesc::DOMElement* modelSettings) const;

private:
    std::atomic<std::int32_t> m_UserInterfaceModified;
    bool m_ShowAllMaps;
    HxScenarioManager* m_ScenarioManager;
};
