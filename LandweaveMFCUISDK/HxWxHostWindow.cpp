/*
 * Passes calls to the wxWidgets application object, which runs them from its event loop, and tells
 * whether the held window accepts input.
 */
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/app.h>
#include <wx/window.h>

namespace LandweaveMFCUISDK
{

HxWxHostWindow::HxWxHostWindow(wxWindow* window) : m_Window(window) {}

HxWxHostWindow::~HxWxHostWindow() = default;

bool HxWxHostWindow::IsEnabled() const
{
    // A host without a window counts as enabled, so callers need no check of their own.
    return m_Window == nullptr || m_Window->IsEnabled();
}

void HxWxHostWindow::RunPendingCalls()
{
    if (wxTheApp != nullptr)
        wxTheApp->ProcessPendingEvents();
}

void HxWxHostWindow::CallOnWindowThread(std::function<void()> call)
{
    // Without an application the call is destroyed here, unrun.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(std::move(call));
}

void HxWxHostWindow::QueueOnWindowThread(std::function<void()> call)
{
    CallOnWindowThread(std::move(call));
}

} // namespace LandweaveMFCUISDK
