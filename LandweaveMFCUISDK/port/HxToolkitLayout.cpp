#include "HxToolkitLayout.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <dlfcn.h>

void HxLayOutNow(wxWindow& window)
{
    // The toolkit's own call, found in the toolkit library that wx already loaded: the program does
    // not build against the toolkit's headers.
    using CheckResize = void (*)(void* container);
    static const auto checkResize =
        reinterpret_cast<CheckResize>(::dlsym(RTLD_DEFAULT, "gtk_container_check_resize"));
    wxWindow* top = wxGetTopLevelParent(&window);
    if (checkResize == nullptr || top == nullptr || top->GetHandle() == nullptr || !top->IsShownOnScreen())
        return;
    checkResize(top->GetHandle());
}
