#pragma once

// The four functions through which the host talks to the land-system user interface, all with C
// linkage, and their bodies over any manager for the tests.

#include <xercesc/dom/DOMElement.hpp>

class HxModelController;
class HxSettings;
class HxUIManager;
class wxMDIParentFrame;

namespace Parcelia
{

/// Sets the frame, the controller and the settings on `manager`, in this order, then runs its
/// `InitUI`; answers `manager`. Errors pass.
HxUIManager* ConstructManager(HxUIManager& manager, wxMDIParentFrame* frame, HxModelController* controller,
                              HxSettings* settings);
/// Marks the model static (so "ModelType" is always written) and reads `element`; false when
/// anything escapes the manager.
[[nodiscard]] bool ReadManager(HxUIManager& manager, const xercesc::DOMElement* element);
/// Marks the model static and writes into `element`; false when anything escapes the manager.
[[nodiscard]] bool WriteManager(HxUIManager& manager, xercesc::DOMElement* element);

} // namespace Parcelia

extern "C"
{
    /// The process's manager, set up for the host's frame, controller and settings.
    HxUIManager* Construct(wxMDIParentFrame* frame, HxModelController* controller, HxSettings* settings);
    /// Cleans the manager up; the manager itself stays for the next project.
    void Destruct();
    bool OnRead(const xercesc::DOMElement* element);
    bool OnWrite(xercesc::DOMElement* element);
}
