#pragma once

#include "HxPortPtr.h"
#include "LandweaveLib/HxFileName.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <string>

namespace Parcelia
{

/// Watches the model block's output port "FinalLandUseMapFilename" and tells the user, once a run
/// has got where it was asked to go, whether it produced the map it names: one message per run,
/// however many passes it took, and none for a run that the user stopped or that failed. The block
/// names the map at every computed pass whether or not the allocation program wrote it, so the file
/// decides.
class HxFinalMapWatcher : public sigc::trackable
{
public:
    static const char* const CompleteMessage;
    static const char* const FailedMessage;

    HxFinalMapWatcher() = default;
    HxFinalMapWatcher(const HxFinalMapWatcher&) = delete;
    HxFinalMapWatcher& operator=(const HxFinalMapWatcher&) = delete;
    ~HxFinalMapWatcher() { m_RunConnection.disconnect(); }

    /// Binds the port afresh in `controller`'s model block and listens to the controller's
    /// window-thread signal of ended runs, cutting the link to an earlier controller (or to the same
    /// one, so that binding twice shows one message per run). Without a controller nothing happens.
    void Bind(HxModelController* controller);

    /// Slot of the window-thread signal of ended runs: for a run that `reached` its end or a pause,
    /// shows the completion message when the named file exists, the failure message when it is
    /// missing or cannot be read; nothing for the no-file value, while the port is unbound or
    /// destroyed, or for a run stopped or failed. Through the message-box seam, on the window thread.
    void OnModelRunComplete(boost::posix_time::ptime time, bool reached);

    /// The message for a map name, or empty for the no-file value.
    static std::string MessageFor(const LandweaveLib::File::HxFileName& map);

    const HxOutputPortPtr<LandweaveLib::File::HxFileName>& GetPort() const { return m_FinalLandUseMapPort; }

private:
    HxOutputPortPtr<LandweaveLib::File::HxFileName> m_FinalLandUseMapPort;
    sigc::connection m_RunConnection;
};

} // namespace Parcelia
