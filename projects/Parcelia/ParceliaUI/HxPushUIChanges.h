#pragma once

#include <functional>

class HxModelController;
class HxSimulationRunState;

namespace Parcelia
{

/// Hands the edits that a page made through interface ports to the model at once, but only while
/// no pass can take them at the same time: when `state` is idle it is held, without notification,
/// around `controller.ProcessUIChanges()`. While a run or another action holds the engine the edits
/// stay pending and the engine's next pass takes them, so the window thread never processes changes
/// beside the simulation worker. Answers whether the edits were handed over. Window thread.
bool PushUIChangesWhileIdle(HxSimulationRunState& state, HxModelController& controller);

/// The pages' push into `controller` through the host's engine; without a controller or an engine
/// the edits wait for the engine's next pass.
std::function<void()> PushUIChangesOfHostEngine(HxModelController* controller);

} // namespace Parcelia
