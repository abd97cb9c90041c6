#pragma once

// The functions of a model's user-interface plug-in as the host calls them, all with C linkage.
// "Construct" and "Destruct" are required; "OnRead" and "OnWrite" are used only when both exist.

#include <xercesc/dom/DOMElement.hpp>

class HxModelController;
class HxSettings;
class HxUIManager;
class wxMDIParentFrame;

extern "C"
{
    /// "Construct": builds the plug-in's windows and answers its UI manager, which the plug-in keeps.
    typedef HxUIManager* (*HxUIConstructFunction)(wxMDIParentFrame* frame, HxModelController* controller,
                                                  HxSettings* settings);
    /// "Destruct": tears down what "Construct" built.
    typedef void (*HxUIDestructFunction)();
    /// "OnRead": reads the project's `GuiSettings` element; false on failure.
    typedef bool (*HxUIOnReadFunction)(const xercesc::DOMElement* guiSettings);
    /// "OnWrite": writes into the project's `GuiSettings` element; false on failure.
    typedef bool (*HxUIOnWriteFunction)(xercesc::DOMElement* guiSettings);
}
