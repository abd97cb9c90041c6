#pragma once

#include "HxPageTable.h"
#include "HxPortPtr.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHostWindow.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <string>

namespace Parcelia
{

/// What one map button of the land-use maps page shows: the layer window it opens (registered under
/// `windowId` with the UI manager), its title and the legend, a name in the project's legends folder.
struct HxLandUseMapSettings
{
    const char* windowId;
    const char* title;
    const char* legend;
};

/// The logic of the land-use maps page without windows: the initial land-use map that the first
/// button opens and the result map of the last run that the second one opens once it exists.
///
/// The model block names its result map after every computed pass on the simulation worker; the
/// page's slot tests the file there and hands an existing one to the window thread through the page's
/// host window, where it becomes the final map and `m_FinalMapReady` fires. A page that is gone by
/// then drops the message. Everything but `OnRunResult` runs on the window thread.
///
/// The file is rewritten by every run, while a window that shows it keeps the map it loaded: once a
/// run that produced a result has ended, `m_FinalMapRenewed` asks the page to show the file again.
/// The page closes such a window and, once it is gone (`OnFinalMapWindowGone`), the message
/// `ReopenMessage` has it opened again over the new file while no run is going on.
class HxLandUseMaps : public sigc::trackable
{
public:
    static const HxLandUseMapSettings InitialMap;
    static const HxLandUseMapSettings FinalMap;
    /// The message that carries an existing result map (`HxFileName` payload) to the window thread.
    static constexpr unsigned FinalMapMessage = LandweaveLib::WM_APP + 113;
    /// The message that has the final map's window opened again once its old one is gone.
    static constexpr unsigned ReopenMessage = LandweaveLib::WM_APP + 114;

    /// `window` receives the result maps; it must outlive this object or drop its messages once gone.
    explicit HxLandUseMaps(LandweaveLib::HxHostWindow& window) : m_Window(window), m_Signals(window) {}
    HxLandUseMaps(const HxLandUseMaps&) = delete;
    HxLandUseMaps& operator=(const HxLandUseMaps&) = delete;
    ~HxLandUseMaps();

    /// Binds both ports in `controller`'s model block, reads the initial map and listens to the
    /// result map's port and to the controller's ended runs. Without a controller nothing is bound or
    /// read.
    void Bind(HxModelController* controller);
    bool IsBound() const
    {
        return static_cast<bool>(m_InitialLandSystemMap) && static_cast<bool>(m_FinalLandUseMap);
    }

    /// The initial land-use map as the port named it when the page was bound; no file before.
    const LandweaveLib::File::HxFileName& GetInitialMap() const { return m_InitialMap; }
    /// The result map of the last run whose file existed; no file before.
    const LandweaveLib::File::HxFileName& GetFinalMap() const { return m_FinalMap; }
    /// Whether the final map's button may be used: a run's result file has been found. Never turns
    /// false again.
    bool IsFinalMapEnabled() const { return m_FinalMapEnabled; }

    /// Slot of the result port's change signal, on the simulation worker: posts the named file to the
    /// window thread when it exists; does nothing for a missing file or the no-file value.
    void OnRunResult(const HxOutputPortBase& port);

    /// The page's host window hands its messages here; answers whether the message was the page's.
    bool HandleMessage(LandweaveLib::HxWindowMessage& message);

    /// Slot of the controller's ended runs, on the window thread: fires `m_FinalMapRenewed` when a
    /// result map came since the last run ended, and `m_ReopenFinalMap` when a reopening waits for
    /// the end of a run.
    void OnRunDone(boost::posix_time::ptime time, bool reached);
    /// The final map's window that the page closed is gone: posts `ReopenMessage` to the page.
    void OnFinalMapWindowGone();

    /// Fired on the window thread when a result map has been taken as the final map.
    sigc::signal<void> m_FinalMapReady;
    /// Fired on the window thread when a run that produced a result map has ended.
    sigc::signal<void> m_FinalMapRenewed;
    /// Fired on the window thread when the final map's window is to be opened again; answers
    /// whether that could be done now (false while a run goes on: it is tried again when the run
    /// ends).
    sigc::signal<bool> m_ReopenFinalMap;

    const HxOutputPortPtr<LandweaveLib::File::HxFileName>& GetInitialMapPort() const
    {
        return m_InitialLandSystemMap;
    }
    const HxOutputPortPtr<LandweaveLib::File::HxFileName>& GetFinalMapPort() const
    {
        return m_FinalLandUseMap;
    }

private:
    LandweaveLib::HxHostWindow& m_Window;
    /// The result port's link, which the worker fires: never cut while it may fire, only made dead.
    HxPortSignals m_Signals;
    HxOutputPortPtr<LandweaveLib::File::HxFileName> m_InitialLandSystemMap;
    HxOutputPortPtr<LandweaveLib::File::HxFileName> m_FinalLandUseMap;
    LandweaveLib::File::HxFileName m_InitialMap;
    LandweaveLib::File::HxFileName m_FinalMap;
    bool m_FinalMapEnabled = false;
    bool m_FinalMapChanged = false;
    bool m_ReopenPending = false;
    sigc::connection m_RunDoneConnection;
};

} // namespace Parcelia
