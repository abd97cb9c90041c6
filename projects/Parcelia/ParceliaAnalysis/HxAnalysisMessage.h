#pragma once

#include "LandweaveLib/HxHostWindow.h"

namespace Parcelia
{

/// The message by which an analysis worker tells its working box that it has finished, with both
/// arguments 0.
constexpr unsigned int WM_ANALYSIS_FINISHED = LandweaveLib::WM_APP + 100;

/// Posts the completion message to `window`; nothing without a window.
inline void PostAnalysisFinished(LandweaveLib::HxHostWindow* window)
{
    if (window == nullptr)
        return;
    LandweaveLib::HxWindowMessage message;
    message.m_Id = WM_ANALYSIS_FINISHED;
    window->Post(std::move(message));
}

} // namespace Parcelia
