#include "HxToolkitFileChooser.h"

#include <wx/window.h>

#include <dlfcn.h>

namespace
{
// The toolkit's own calls, found in the toolkit library that wx already loaded: the program does not
// build against the toolkit's headers.
template <typename Function> Function ToolkitCall(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

using GetFileName = char* (*)(void* chooser);
using SetCurrentName = void (*)(void* chooser, const char* name);
using Free = void (*)(void* memory);
} // namespace

bool HxChooserFileName(wxWindow& dialog, std::string& name)
{
    static const auto getFileName = ToolkitCall<GetFileName>("gtk_file_chooser_get_filename");
    static const auto release = ToolkitCall<Free>("g_free");
    if (getFileName == nullptr || release == nullptr || dialog.GetHandle() == nullptr)
        return false;
    char* held = getFileName(dialog.GetHandle());
    name = held != nullptr ? std::string(held) : std::string();
    release(held);
    return true;
}

bool HxSetChooserTypedName(wxWindow& dialog, const std::string& text)
{
    static const auto setCurrentName = ToolkitCall<SetCurrentName>("gtk_file_chooser_set_current_name");
    if (setCurrentName == nullptr || dialog.GetHandle() == nullptr)
        return false;
    setCurrentName(dialog.GetHandle(), text.c_str());
    return true;
}
