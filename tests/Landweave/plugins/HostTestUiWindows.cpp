// A user-interface plug-in that opens a child window of the frame whose handlers are this library's
// code, and destroys it in "Destruct": the window is deleted by the toolkit later, so the host must
// let that deletion finish before it unloads the library.

#include "LandweaveMFCUISDK/HxUIManager.h"

#include <wx/mdi.h>

#include <xercesc/dom/DOMElement.hpp>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

class HxModelController;
class HxSettings;

namespace
{
// Construct, Destruct, OnRead, OnWrite.
int g_Calls[4] = {0, 0, 0, 0};
wxMDIChildFrame* g_Child = nullptr;
// What "Construct" answers: a manager of a model that runs in time, which the frame asks for the
// model's type and through which it shows the model's maps.
HxUIManager* g_Manager = nullptr;
} // namespace

TEST_EXPORT const int* HostTestUiCalls()
{
    return g_Calls;
}

TEST_EXPORT HxUIManager* Construct(wxMDIParentFrame* frame, HxModelController* controller, HxSettings* settings)
{
    ++g_Calls[0];
    if (frame == nullptr)
        return nullptr;
    g_Child = new wxMDIChildFrame(frame, wxID_ANY, "Test model view");
    g_Child->Bind(wxEVT_SIZE, [](wxSizeEvent& event) { event.Skip(); });
    g_Child->Show();
    delete g_Manager;
    g_Manager = new HxUIManager;
    g_Manager->SetMDIFrameWnd(frame);
    g_Manager->SetModelController(controller);
    g_Manager->SetSettings(settings);
    g_Manager->InitUI();
    return g_Manager;
}

TEST_EXPORT void Destruct()
{
    ++g_Calls[1];
    if (g_Child != nullptr)
        g_Child->Destroy();
    g_Child = nullptr;
    if (g_Manager != nullptr)
        g_Manager->Cleanup();
    delete g_Manager;
    g_Manager = nullptr;
}

TEST_EXPORT bool OnRead(const xercesc::DOMElement*)
{
    ++g_Calls[2];
    return true;
}

TEST_EXPORT bool OnWrite(xercesc::DOMElement*)
{
    ++g_Calls[3];
    return true;
}
