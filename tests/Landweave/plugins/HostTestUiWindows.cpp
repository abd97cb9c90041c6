// A user-interface plug-in that opens a child window of the frame whose handlers are this library's
// code, and destroys it in "Destruct": the window is deleted by the toolkit later, so the host must
// let that deletion finish before it unloads the library. Its manager refuses new external file
// names while LANDWEAVE_TEST_FAIL_FILE_NAMES is "system" (a system exception), "standard" (a
// standard exception) or "other" (anything else); names given back in place are taken.

#include "LandweaveLib/HxException.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/HxUIWindow.h"

#include <wx/mdi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

class HxModelController;
class HxSettings;

namespace
{
class Manager : public HxUIManager
{
public:
    void SetExternalFileNames(
        const std::map<std::string, LandweaveLib::File::HxFileNameCollection>& files) override
    {
        const char* fail = std::getenv("LANDWEAVE_TEST_FAIL_FILE_NAMES");
        const std::string how = fail != nullptr ? fail : "";
        const bool givenBack = std::any_of(files.begin(), files.end(),
                                           [](const auto& entry) { return entry.second.IsInPlace(); });
        if (givenBack)
        {
            HxUIManager::SetExternalFileNames(files);
            return;
        }
        if (how == "system")
            throw HxLandweaveLibException(__FILE__, __LINE__, 6,
                                          "The test interface refuses its file names.");
        if (how == "standard")
            throw std::runtime_error("names refused");
        if (how == "other")
            throw 42;
        HxUIManager::SetExternalFileNames(files);
    }
};

/// The model view: a child window as model interfaces open them, its class this library's code.
class TestView : public HxUIWindowBase
{
};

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
    auto* view = new TestView;
    if (view->Create(frame, wxID_ANY, "Test model view"))
    {
        g_Child = view;
        g_Child->Bind(wxEVT_SIZE, [](wxSizeEvent& event) { event.Skip(); });
    }
    delete g_Manager;
    g_Manager = new Manager;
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
