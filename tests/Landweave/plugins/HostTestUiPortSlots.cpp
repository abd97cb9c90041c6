// A user-interface plug-in for the host's tests of closing a project: "Construct" connects a slot of
// its own to every output port of the model's blocks and "Destruct" leaves them there, as a plug-in
// may whose links end with the ports. Destroying such a slot runs this library's code, so the host
// must delete the model before it unloads the library. "HostTestUiPortSlots" answers how many slots
// were connected.

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPortBase.h"

#include <xercesc/dom/DOMElement.hpp>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

class HxSettings;
class HxUIManager;
class wxMDIParentFrame;

namespace
{
int g_Slots = 0;
int g_Calls = 0;
} // namespace

TEST_EXPORT int HostTestUiPortSlots()
{
    return g_Slots;
}

TEST_EXPORT HxUIManager* Construct(wxMDIParentFrame*, HxModelController* controller, HxSettings*)
{
    if (controller == nullptr)
        return nullptr;
    for (HxElementaryModelBlock* block : controller->GetElementaryModelBlocks())
        for (HxOutputPortBase* port : block->GetOutputPorts())
        {
            port->m_ValueChanged.connect([](const HxOutputPortBase&) { ++g_Calls; });
            ++g_Slots;
        }
    return nullptr;
}

TEST_EXPORT void Destruct() {}

TEST_EXPORT bool OnRead(const xercesc::DOMElement*)
{
    return true;
}

TEST_EXPORT bool OnWrite(xercesc::DOMElement*)
{
    return true;
}
