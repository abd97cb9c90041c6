#pragma once

#include "HxUserInterfaceExports.h"

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveSDK/HxUserInterface.h"

/// The project's user-interface plug-in, named by the project file's "InterfaceDllFile". Since that
/// name comes from a file, only a bare library name is loaded, from the program's folder.
///
/// Without "OnRead" or "OnWrite" in the plug-in, reading and writing `GuiSettings` keep the
/// behaviour of the base: the element's content is kept as read and written back unchanged. The
/// project document owns the object; used on the window thread.
class HxUserInterfaceDll : public HxUserInterface, public HxDynamicLibrary
{
public:
    HxUserInterfaceDll();
    /// Unloads the plug-in.
    ~HxUserInterfaceDll() override;

    /// Loads the plug-in `libraryFileName` (a bare name such as "ParceliaUI.dll"). On failure throws
    /// `HxLandweaveException` (source file "UserInterfaceDll", code 1000) with the loader's text.
    void OpenFile(const char* libraryFileName) override;
    void CloseFile() override;
    bool OnRead(const xercesc::DOMElement* element) override;
    bool OnWrite(xercesc::DOMElement* element) const override;
    /// The plug-in's "Construct"; null when no plug-in is loaded.
    HxUIManager* Construct(wxMDIParentFrame& mainFrame, HxModelController& controller,
                           HxSettings* settings) override;
    void Destruct() override;

protected:
    /// "Construct" and "Destruct" are required: without them the answer is false with "Cannot load
    /// user interface library file '<path>' due to missing entry points." and the plug-in is unloaded.
    bool LinkFunctions(std::string& errorText) override;
    void UnlinkFunctions() override;

private:
    bool HasReadAndWrite() const { return m_OnRead != nullptr && m_OnWrite != nullptr; }

    HxUIConstructFunction m_Construct;
    HxUIDestructFunction m_Destruct;
    HxUIOnReadFunction m_OnRead;
    HxUIOnWriteFunction m_OnWrite;
};
