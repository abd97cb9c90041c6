/*
 * Reaches a project's user interface through four function pointers taken from a loaded library,
 * and falls back on HxUserInterface for reading, writing and construction where the pointers are
 * missing. LinkFunctions fills the pointers and UnlinkFunctions clears them, so a null pointer is
 * the sign the other methods go by. OpenFile must succeed before Construct or Destruct can reach
 * the plug-in.
 */
#include "HxUserInterfaceDll.h"

#include "HxLandweaveException.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileName.h"

HxUserInterfaceDll::HxUserInterfaceDll()
    : m_Construct(nullptr), m_Destruct(nullptr), m_OnRead(nullptr), m_OnWrite(nullptr)
{
}

HxUserInterfaceDll::~HxUserInterfaceDll()
{
    // Virtual calls made from here still reach this class's UnlinkFunctions; from a base
    // destructor they no longer would.
    UnloadDll();
}

void HxUserInterfaceDll::OpenFile(const char* libraryFileName)
{
    std::string errorText;
    if (!LoadNamedDll(libraryFileName != nullptr ? libraryFileName : "", errorText))
    {
        UnloadDll();
        throw HxLandweaveException("UserInterfaceDll", 42, 1000, errorText);
    }
}

void HxUserInterfaceDll::CloseFile()
{
    UnloadDll();
}

bool HxUserInterfaceDll::LinkFunctions(std::string& errorText)
{
    m_Construct = reinterpret_cast<HxUIConstructFunction>(GetFunctionPtr("Construct"));
    m_Destruct = reinterpret_cast<HxUIDestructFunction>(GetFunctionPtr("Destruct"));
    m_OnRead = reinterpret_cast<HxUIOnReadFunction>(GetFunctionPtr("OnRead"));
    m_OnWrite = reinterpret_cast<HxUIOnWriteFunction>(GetFunctionPtr("OnWrite"));
    if (m_Construct == nullptr || m_Destruct == nullptr)
    {
        errorText = "Cannot load user interface library file '" +
                    LandweaveLib::EscapeControlCharacters(
                        LandweaveLib::File::HxFileName(GetFileName()).GetDisplayName()) +
                    "' due to missing entry points.";
        UnloadDll();
        return false;
    }
    return true;
}

void HxUserInterfaceDll::UnlinkFunctions()
{
    m_Construct = nullptr;
    m_Destruct = nullptr;
    m_OnRead = nullptr;
    m_OnWrite = nullptr;
}

bool HxUserInterfaceDll::OnRead(const xercesc::DOMElement* element)
{
    // A plug-in with only one of the two functions counts as having neither, so settings are not
    // read by one side and written by the other.
    if (HasReadAndWrite())
        return m_OnRead(element);
    return HxUserInterface::OnRead(element);
}

bool HxUserInterfaceDll::OnWrite(xercesc::DOMElement* element) const
{
    if (HasReadAndWrite())
        return m_OnWrite(element);
    return HxUserInterface::OnWrite(element);
}

HxUIManager* HxUserInterfaceDll::Construct(wxMDIParentFrame& mainFrame, HxModelController& controller,
                                           HxSettings* settings)
{
    if (m_Construct == nullptr)
        return HxUserInterface::Construct(mainFrame, controller, settings);
    return m_Construct(&mainFrame, &controller, settings);
}

void HxUserInterfaceDll::Destruct()
{
    // After UnlinkFunctions this does nothing, so the plug-in's teardown has to run while the
    // library is still linked.
    if (m_Destruct != nullptr)
        m_Destruct();
}
