// A user-interface plug-in whose settings go through a user-interface manager without windows: its
// standard layers are read in "OnRead" and written in "OnWrite", and the tests look at them through
// "HostTestUiStandardLayers".

#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include <xercesc/dom/DOMElement.hpp>

#include <memory>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

class HxModelController;
class HxSettings;
class wxMDIParentFrame;

namespace
{
std::unique_ptr<HxUIManager> g_Manager;

// The settings are read before the host constructs the user interface.
HxUIManager& Manager()
{
    if (g_Manager == nullptr)
        g_Manager = std::make_unique<HxUIManager>();
    return *g_Manager;
}
} // namespace

TEST_EXPORT const HxStandardLayerManager* HostTestUiStandardLayers()
{
    return g_Manager != nullptr ? &g_Manager->GetStandardLayerManager() : nullptr;
}

// The host gets no manager: it shows no windows of this plug-in.
TEST_EXPORT HxUIManager* Construct(wxMDIParentFrame*, HxModelController*, HxSettings*)
{
    Manager();
    return nullptr;
}

TEST_EXPORT void Destruct()
{
    g_Manager.reset();
}

TEST_EXPORT bool OnRead(const xercesc::DOMElement* element)
{
    return Manager().OnRead(element);
}

TEST_EXPORT bool OnWrite(xercesc::DOMElement* element)
{
    return Manager().OnWrite(element);
}
