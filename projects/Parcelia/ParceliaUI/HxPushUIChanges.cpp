/*
 * Pushes page edits into the model between passes. The function made here fetches the host's
 * engine anew at each call, tries to hold its run state, and processes the changes only when the
 * hold succeeds.
 */
#include "HxPushUIChanges.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxSimulationRunState.h"

namespace Parcelia
{

bool PushUIChangesWhileIdle(HxSimulationRunState& state, HxModelController& controller)
{
    // The hold lasts until the return, so it covers the whole of ProcessUIChanges.
    HxRunStateHold hold(state);
    if (!hold.IsHeld())
        return false;
    controller.ProcessUIChanges();
    return true;
}

std::function<void()> PushUIChangesOfHostEngine(HxModelController* controller)
{
    // Captures the bare pointer, so the function must not be called once the controller is gone.
    return [controller]
    {
        if (controller == nullptr)
            return;
        HxSimulationEngine* engine = HxSendLandweaveMessage::GetSimulationEngine();
        if (engine == nullptr)
            return;
        // The destructor gives the engine back on every way out, an exception included.
        struct Release
        {
            HxSimulationEngine& engine;
            ~Release() { HxSendLandweaveMessage::ReleaseSimulationEngine(engine); }
        } release{*engine};
        PushUIChangesWhileIdle(engine->m_RunState, *controller);
    };
}

} // namespace Parcelia
