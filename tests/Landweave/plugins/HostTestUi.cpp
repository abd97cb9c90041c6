// User-interface plug-ins for the tests of the plug-in holder, built from this one file: with all
// four entry points, without "OnWrite" (HOST_UI_NO_ONWRITE) or without "Destruct"
// (HOST_UI_NO_DESTRUCT). Each counts the calls of its entry points, which the tests read through
// "HostTestUiCalls".

#include <xercesc/dom/DOMElement.hpp>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

class HxModelController;
class HxSettings;
class HxUIManager;
class wxMDIParentFrame;

namespace
{
// Construct, Destruct, OnRead, OnWrite.
int g_Calls[4] = {0, 0, 0, 0};
} // namespace

TEST_EXPORT const int* HostTestUiCalls()
{
    return g_Calls;
}

TEST_EXPORT HxUIManager* Construct(wxMDIParentFrame*, HxModelController*, HxSettings*)
{
    ++g_Calls[0];
    return nullptr;
}

#ifndef HOST_UI_NO_DESTRUCT
TEST_EXPORT void Destruct()
{
    ++g_Calls[1];
}
#endif

TEST_EXPORT bool OnRead(const xercesc::DOMElement*)
{
    ++g_Calls[2];
    return true;
}

#ifndef HOST_UI_NO_ONWRITE
TEST_EXPORT bool OnWrite(xercesc::DOMElement*)
{
    ++g_Calls[3];
    return true;
}
#endif
