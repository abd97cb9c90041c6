#pragma once

#include "HxPortPtr.h"
#include "LandweaveLib/HxFileName.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <functional>
#include <optional>
#include <string>

namespace Parcelia
{

/// Watches the model block's output port "FinalLandUseMapFilename" and tells the user, once a run
/// has reached the model's end time, whether it produced the map it names: one message per run,
/// however many passes it took, and none for a reset, a run that stopped at a pause, a run that the
/// user stopped or that failed, or an update. The block names the map at every computed pass
/// whether or not the allocation program wrote it, so the file decides. When the lines of the
/// allocation program told during the action warn (those of the run whose maps the action keeps,
/// which the block tells in every action, included), the message adds how often and where the
/// warnings are to be read.
class HxFinalMapWatcher : public sigc::trackable
{
public:
    static const char* const CompleteMessage;
    static const char* const FailedMessage;

    /// The model's end time as it is now; not-a-date-time when it is not known.
    using EndTimeSource = std::function<boost::posix_time::ptime()>;
    /// How many warnings the model's programs gave during the action that just ended.
    using WarningCountSource = std::function<int()>;

    /// The end time is asked of the host when a run ends.
    HxFinalMapWatcher();
    HxFinalMapWatcher(const HxFinalMapWatcher&) = delete;
    HxFinalMapWatcher& operator=(const HxFinalMapWatcher&) = delete;
    ~HxFinalMapWatcher() { Unbind(); }

    /// Binds the port afresh in `controller`'s model block and listens to the controller's
    /// window-thread signals of passes and ended runs, cutting the links to an earlier controller (or
    /// to the same one, so that binding twice shows one message per run). Without a controller
    /// nothing happens.
    void Bind(HxModelController* controller);
    /// Cuts every link to the model and its controller and forgets the port: the watcher reacts to
    /// nothing until it is bound again.
    void Unbind();
    /// Where the end time comes from instead of the host.
    void SetEndTimeSource(EndTimeSource source) { m_EndTime = std::move(source); }
    /// Where the count of the ended action's warnings comes from; without one there were none.
    void SetWarningCountSource(WarningCountSource source) { m_WarningCount = std::move(source); }

    /// Slot of the window-thread signal of passes: notes the phase of the action's last pass.
    void OnPass(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);
    /// Slot of the window-thread signal of ended runs: for an action that `reached` where it was
    /// asked to go, whose last pass was a step (or that reported no pass) and whose `time` is not
    /// before the end time (or the end time is not known), shows the completion message when the
    /// named file exists, the failure message when it is missing or cannot be read; nothing for the
    /// no-file value or while the port is unbound or destroyed. Through the message-box seam, on the
    /// window thread.
    void OnModelRunComplete(boost::posix_time::ptime time, bool reached);

    /// The message for a map name, followed by the sentence of `warnings`, or empty for the no-file
    /// value.
    static std::string MessageFor(const LandweaveLib::File::HxFileName& map, int warnings = 0);
    /// The sentence that tells of `warnings` of the allocation program and where to read them; empty
    /// for none.
    static std::string WarningsSentence(int warnings);

    const HxOutputPortPtr<LandweaveLib::File::HxFileName>& GetPort() const { return m_FinalLandUseMapPort; }

private:
    HxOutputPortPtr<LandweaveLib::File::HxFileName> m_FinalLandUseMapPort;
    sigc::connection m_RunConnection;
    sigc::connection m_StepConnection;
    EndTimeSource m_EndTime;
    WarningCountSource m_WarningCount;
    /// The phase of the last pass of the action under way; none before its first pass.
    std::optional<HxModelController::ComputationPhase> m_LastPhase;
};

} // namespace Parcelia
