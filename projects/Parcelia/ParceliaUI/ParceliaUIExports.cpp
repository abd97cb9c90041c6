/*
 * Bridges the host's C calls to one shared manager: Construct, OnRead and OnWrite pass it to
 * helpers that work on whichever manager they are given, and Destruct calls it directly. Construct
 * supplies the frame, controller and settings. Reading and writing turn exceptions into false,
 * while construction and cleanup let them pass.
 */
#include "ParceliaUIExports.h"

#include "HxParceliaUIManager.h"

namespace Parcelia
{

HxUIManager* ConstructManager(HxUIManager& manager, wxMDIParentFrame* frame, HxModelController* controller,
                              HxSettings* settings)
{
    manager.SetMDIFrameWnd(frame);
    manager.SetModelController(controller);
    manager.SetSettings(settings);
    // Runs last, so the frame, controller and settings are already in place when the user
    // interface is built.
    manager.InitUI();
    return &manager;
}

bool ReadManager(HxUIManager& manager, const xercesc::DOMElement* element)
{
    try
    {
        manager.SetModelType(LandweaveSDK::Static);
        manager.OnRead(element);
        return true;
    }
    catch (...)
    {
        // Catches everything, not just std::exception; whatever OnRead changed before it threw is
        // not undone here.
        return false;
    }
}

bool WriteManager(HxUIManager& manager, xercesc::DOMElement* element)
{
    try
    {
        manager.SetModelType(LandweaveSDK::Static);
        manager.OnWrite(element);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace Parcelia

extern "C"
{
    HxUIManager* Construct(wxMDIParentFrame* frame, HxModelController* controller, HxSettings* settings)
    {
        return Parcelia::ConstructManager(Parcelia::HxParceliaUIManager::Instance(), frame, controller,
                                          settings);
    }

    void Destruct()
    {
        Parcelia::HxParceliaUIManager::Instance().Cleanup();
    }

    bool OnRead(const xercesc::DOMElement* element)
    {
        return Parcelia::ReadManager(Parcelia::HxParceliaUIManager::Instance(), element);
    }

    bool OnWrite(xercesc::DOMElement* element)
    {
        return Parcelia::WriteManager(Parcelia::HxParceliaUIManager::Instance(), element);
    }
}
