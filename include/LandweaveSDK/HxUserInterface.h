#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

// The user-interface types appear here by name only: the framework never includes a toolkit header.
class HxModelController;
class HxSettings;
class HxUIManager;
class wxMDIParentFrame;

/// The host's binding of a model's user-interface plug-in, through which the project document
/// loads the plug-in, hands it the project's `GuiSettings` element and lets it build and tear down
/// its windows.
///
/// This base is what a project gets when no plug-in takes part (a headless run): it loads nothing,
/// builds no windows, and keeps the content of `GuiSettings` as it was read so that saving writes
/// it back unchanged. The host's subclass forwards to the plug-in's exports. The project document
/// owns the object; it is used on the host's window thread.
class HxUserInterface
{
public:
    HxUserInterface();
    /// Copies the kept `GuiSettings` content.
    HxUserInterface(const HxUserInterface& other);
    HxUserInterface& operator=(const HxUserInterface& other);
    virtual ~HxUserInterface();

    /// Loads the plug-in library `libraryFileName`; this base does nothing.
    virtual void OpenFile(const char* libraryFileName);
    /// Unloads the plug-in library; this base does nothing.
    virtual void CloseFile();
    /// Keeps a copy of everything inside `element` (text, elements, comments) in place of what was
    /// kept before; a null element keeps nothing. Answers true.
    virtual bool OnRead(const xercesc::DOMElement* element);
    /// Replaces the children of `element` by a copy of the kept content. Answers true.
    virtual bool OnWrite(xercesc::DOMElement* element) const;
    /// Builds the plug-in's windows in `mainFrame` and answers its UI manager, which the plug-in
    /// keeps; this base builds nothing and answers null.
    virtual HxUIManager* Construct(wxMDIParentFrame& mainFrame, HxModelController& controller,
                                   HxSettings* settings);
    /// Tears down what `Construct` built; this base does nothing.
    virtual void Destruct();

private:
    void Keep(const xercesc::DOMElement* element);
    void Forget();

    /// Holds the kept content below its root element; null while nothing is kept.
    xercesc::DOMDocument* m_GuiSettings;
};
