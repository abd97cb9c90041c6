#pragma once

#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveSDK/HxVarType.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/trackable.h>
#include <xercesc/dom/DOMElement.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class HxElementaryModelBlock;
class HxInputPortBase;
class HxInternalDependency;
class HxModelConnection;
class HxVariableRelation;

namespace LandweaveSDK
{
class HxSimulationProgress;
}

/// Moves a connected model through simulated time, pass by pass.
///
/// It keeps the start, current and end time, owns the block order (`HxModelBlockScheduler`, derived
/// anew whenever the controller reports the model connected) and runs three kinds of pass over the
/// elementary blocks: an update pass that recomputes what depends on parameters changed in the user
/// interface, a step pass at the earliest next calculation time of the blocks, and a reset pass at the
/// start time. After every finished pass the controller's `m_StepDone` is emitted and then
/// `m_ComputationDone` is called, both on the thread that ran the pass.
///
/// Threads: passes (`Update`, `Step`, `Run`, `Reset`, `Resize`) run on one thread at a time, which the
/// run-state protocol guarantees (the worker claims `m_RunState` around each action; the engine never
/// changes it). The engine lock guards the times, the updatable flag and the set of blocks needing an
/// update; it is never held while blocks compute, signals fire or the callback runs, and it comes after
/// `HxInterfacePortBase::m_Mutex` in the lock order. `OnModelBlockNeedsUpdate` and the time accessors
/// may be called from any thread.
class HxSimulationEngine : public sigc::trackable
{
public:
    using ComputationPhase = HxModelController::ComputationPhase;
    using ComputationDoneFunction = std::function<void(ComputationPhase, boost::posix_time::ptime)>;

    /// Idle, updatable, all times not-a-date-time, and the order of a model without blocks.
    HxSimulationEngine();
    HxSimulationEngine(const HxSimulationEngine&) = delete;
    HxSimulationEngine& operator=(const HxSimulationEngine&) = delete;
    virtual ~HxSimulationEngine();

    /// Makes the engine updatable again (the project closes).
    virtual void Clear();
    /// Checks and resizes the variables of `modelBlocks` (all blocks when empty): the transitory
    /// phase of every node first, then the accumulating checks. The blocks are marked for the next
    /// update pass. Errors name the block and the activity; the updatable flag is not touched.
    virtual void Resize(LandweaveSDK::HxSimulationProgress& progress,
                        const std::vector<HxElementaryModelBlock*>& modelBlocks);
    virtual bool CanUpdate() const;
    /// Updatable and the current time before the end time.
    virtual bool CanStep() const;
    /// Always: a reset is the way out of a failed pass.
    virtual bool CanReset() const;
    /// Takes pending user-interface changes over and recomputes the time lines of the changed blocks
    /// and the transitory variables that depend on them, at the current time. Nothing is computed or
    /// reported when nothing changed.
    virtual void Update(HxModelController& controller);
    /// An update, then a step pass of the blocks due at the earliest next calculation time. Does not
    /// look at the end time (`CanStep` is the caller's guard). Without a next calculation time (a
    /// model without elementary blocks) nothing is computed and the time stays.
    virtual void Step(HxModelController& controller);
    /// Update and step passes until the current time is no longer before `until`, or until the run
    /// state is `EBusy` (the host's stop request), checked between passes and, by blocks that wait
    /// for an outside program, during a pass (`HxRunStop`); returns at once without a next
    /// calculation time. An `until` that is not a finite time (not-a-date-time, +infinity,
    /// -infinity) is refused with `std::logic_error` before anything runs.
    virtual void Run(HxModelController& controller, boost::posix_time::ptime until);
    /// Takes pending user-interface changes over and runs every node at the start time, resetting the
    /// accumulating variables.
    virtual void Reset(HxModelController& controller);

    boost::posix_time::ptime GetSimulationTime() const;
    boost::posix_time::ptime GetSimulationStartTime() const;
    boost::posix_time::ptime GetSimulationEndTime() const;
    /// Sets the start time and moves the current time there.
    bool SetSimulationStartTime(boost::posix_time::ptime time);
    bool SetSimulationEndTime(boost::posix_time::ptime time);
    /// Reads the children "startTime" and then "currentTime" of `modelSettings`; false when one is
    /// missing, not a time or one of the special values of the time text (the current time is not
    /// read when the start time fails), noting why (`LandweaveLib::XML::NoteXmlReadFailure`).
    bool ReadSimulationTime(const xercesc::DOMElement* modelSettings);
    /// Appends "startTime" and then "currentTime" to `modelSettings`.
    bool WriteSimulationTime(xercesc::DOMElement* modelSettings) const;

    /// Slot of the controller's `m_ModelConnected`: derives the block order from the controller's
    /// connections (coupling errors, code 1003, pass through) and makes all elementary blocks the
    /// block list.
    void OnModelConnected(const HxModelController& controller);
    /// Slot of the controller's `m_ModelBlockNeedsUpdate`: marks the block for the next update pass.
    void OnModelBlockNeedsUpdate(HxElementaryModelBlock& modelBlock);

    /// Called after every finished pass, after the controller's step signal; set by the host.
    ComputationDoneFunction m_ComputationDone;
    /// Who may drive the engine; changed by the simulation worker and the host, never by the engine.
    HxSimulationRunState m_RunState;

protected:
    /// Runs the prepared pass at `time`: each ready node in order, then, when every node finished,
    /// moves the current time, reports progress completed, emits the step signal and calls
    /// `m_ComputationDone`. A failing block stops the pass and leaves the engine not updatable; the
    /// error names the block and phase. A block that gives up for the run's stop (`HxRunStopped`)
    /// ends the pass quietly: the time stays, nothing is signalled and the engine stays updatable.
    virtual void Compute(HxModelController& controller, ComputationPhase phase,
                         boost::posix_time::ptime time);
    void DoUpdate(HxModelController& controller);
    void DoResize(HxVarType type, LandweaveSDK::HxSimulationProgress& progress) const;
    /// Builds a new scheduler over the controller's elementary blocks and enters the relations of
    /// every top-level block, resolved against the controller's connections.
    void DeriveModelBlockOrder(const HxModelController& controller);
    /// The innermost output port of the first of a model's connections that feeds each innermost
    /// input port, so that resolving the dependencies of a model costs one look-up per dependency.
    /// An open-addressing table in one array, whose storage each thread keeps from one coupling to
    /// the next: coupling a large model again neither allocates per connection nor takes fresh pages.
    class FeedingConnections
    {
    public:
        explicit FeedingConnections(const std::vector<HxModelConnection>& connections);
        ~FeedingConnections();
        FeedingConnections(const FeedingConnections&) = delete;
        FeedingConnections& operator=(const FeedingConnections&) = delete;

        /// The innermost output port that feeds `input`; null when no connection feeds it.
        const HxOutputPortBase* Find(const HxInputPortBase* input) const;
        /// Fetches the slot where the look-up of `input` starts, ahead of it; changes nothing.
        void Prefetch(const HxInputPortBase* input) const;

    private:
        struct Slot
        {
            const HxInputPortBase* input;
            const HxOutputPortBase* output;
        };
        std::size_t SlotOf(const HxInputPortBase* input) const;

        std::vector<Slot> m_Slots;
        int m_Bits = 0;
    };
    /// Turns each dependency on an input that one of the connections feeds into a relation on the
    /// feeding output port; the inputs that none feeds are listed as "block.port". True when every
    /// input is fed.
    bool ResolveDependencies(const FeedingConnections& feeding,
                             const std::vector<HxInternalDependency>& dependencies,
                             std::vector<HxVariableRelation>& relations,
                             std::vector<std::string>& unconnected) const;
    /// The earliest next calculation time of `modelBlocks` after the current time; the list keeps the
    /// blocks due then, in order. Not-a-date-time when no block has a next time. A next time after the
    /// calendar's last day, or any other failure of a block's `ComputeNextTime`, raises 1000 naming
    /// the block and the current time (an `HxException` keeps its type and code).
    boost::posix_time::ptime GetNextCalculationTime(std::vector<HxElementaryModelBlock*>& modelBlocks) const;
    /// Leaves the engine not updatable after a failed pass.
    void SetComputationError();

    /// Sets the blocks a pass may compute.
    void SetModelBlocks(const std::vector<HxElementaryModelBlock*>& modelBlocks);
    const std::vector<HxElementaryModelBlock*>& GetModelBlocks() const { return m_ModelBlocks; }
    bool IsInModelBlocks(const HxElementaryModelBlock* modelBlock) const;
    /// The scheduler's index of the node's block when the block list holds it, so that a pass
    /// computes the node; -1 when the node only takes part in the order. Costs no look-up for a
    /// node the scheduler handed out.
    int ComputedBlockIndex(const HxModelBlockScheduler::Node& node) const;
    HxModelBlockScheduler& GetScheduler() const { return *m_Scheduler; }
    /// Steps 3 to 6 of a finished pass: time, progress, step signal, callback.
    void FinishPass(HxModelController& controller, ComputationPhase phase, boost::posix_time::ptime time);
    /// Completes the progress, marks the computation error and raises the error of `node` failing
    /// in the current exception's handler.
    [[noreturn]] void FailPass(LandweaveSDK::HxSimulationProgress& progress, const std::string& nodeText);

private:
    mutable std::mutex m_Lock;
    std::unique_ptr<HxModelBlockScheduler> m_Scheduler;
    bool m_Updatable;
    boost::posix_time::ptime m_CurrentTime;
    boost::posix_time::ptime m_StartTime;
    boost::posix_time::ptime m_EndTime;
    std::vector<HxElementaryModelBlock*> m_ModelBlocks;
    // Membership of the block list by scheduler index, so a pass asks it once per node cheaply.
    std::vector<char> m_InModelBlocks;
    std::set<HxElementaryModelBlock*> m_ModelBlocksNeedingUpdate;
};
