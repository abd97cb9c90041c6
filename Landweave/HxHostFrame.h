#pragma once

#include "LandweaveLib/HxFileName.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

namespace LandweaveLib
{
class HxHostWindow;
}
class wxMDIParentFrame;

/// What start-up and shut-down need of the main frame. The desktop's frame is a wx MDI parent
/// frame; tests stand in a recorder. Used on the window thread.
class HxHostFrame
{
public:
    virtual ~HxHostFrame();

    /// The target through which library code reaches the frame.
    virtual LandweaveLib::HxHostWindow& GetHostWindow() = 0;
    /// The toolkit's frame for the product library and the plug-ins; null without a toolkit.
    virtual wxMDIParentFrame* GetWxFrame() = 0;
    virtual void SetBaseTitle(const std::string& title) = 0;
    /// The number of popups of the frame's menu bar.
    virtual int GetPopupCount() const = 0;
    /// Removes the item `commandId` from popup `popup` (from 0); false when it has none.
    virtual bool RemoveCommand(int popup, int commandId) = 0;
    virtual void ShowMaximised() = 0;
    virtual void Redraw() = 0;
    /// The open-project command: asks for a project file and opens it.
    virtual void RunOpenProjectCommand() = 0;
    virtual void OpenProject(const LandweaveLib::File::HxFileName& file) = 0;
    /// Stops the workers that post to the frame (the simulation thread, the drawing queue) and waits
    /// for them.
    virtual void StopWorkers() = 0;
    /// The engine's computation-phase callback: a pass of `phase` (0 update, 1 step, 2 reset) ended
    /// at `time`. Called on the simulation worker; the frame only posts it to itself.
    virtual void PostComputationPhase(int phase, const boost::posix_time::ptime& time) = 0;
};
