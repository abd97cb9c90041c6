#include "HxToolkitCloseRequests.h"

#include <wx/window.h>

#include <cstddef>

#include <dlfcn.h>

namespace
{
// The toolkit's own calls, found in the toolkit libraries that wx already loaded: the program does
// not build against the toolkit's headers.
template <typename Function> Function ToolkitCall(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

using WidgetType = std::size_t (*)();
using SignalLookup = unsigned (*)(const char* name, std::size_t type);
using EmissionHook = int (*)(void* hint, unsigned count, const void* values, void* data);
using AddEmissionHook = unsigned long (*)(unsigned signal, unsigned detail, EmissionHook hook, void* data,
                                          void (*destroy)(void*));
using RemoveEmissionHook = void (*)(unsigned signal, unsigned long hook);
using ValueObject = void* (*)(const void* value);
} // namespace

HxDisabledCloseRequests::HxDisabledCloseRequests(wxWindow& window, std::function<void()> onRequest)
    : m_Window(window), m_OnRequest(std::move(onRequest))
{
    static const auto widgetType = ToolkitCall<WidgetType>("gtk_widget_get_type");
    static const auto lookup = ToolkitCall<SignalLookup>("g_signal_lookup");
    static const auto addHook = ToolkitCall<AddEmissionHook>("g_signal_add_emission_hook");
    if (widgetType == nullptr || lookup == nullptr || addHook == nullptr ||
        ToolkitCall<ValueObject>("g_value_get_object") == nullptr)
        return;
    // The toolkit's handler of the request, which wx connects to the window, ends the signal's
    // emission whatever it did; an emission hook runs before the handlers.
    m_Signal = lookup("delete-event", widgetType());
    if (m_Signal != 0)
        m_Hook = addHook(m_Signal, 0, &HxDisabledCloseRequests::OnEmission, this, nullptr);
}

HxDisabledCloseRequests::~HxDisabledCloseRequests()
{
    static const auto removeHook = ToolkitCall<RemoveEmissionHook>("g_signal_remove_emission_hook");
    if (m_Hook != 0 && removeHook != nullptr)
        removeHook(m_Signal, m_Hook);
}

int HxDisabledCloseRequests::OnEmission(void*, unsigned count, const void* values, void* self)
{
    static const auto objectOf = ToolkitCall<ValueObject>("g_value_get_object");
    auto* watch = static_cast<HxDisabledCloseRequests*>(self);
    // The first value is the widget that the request is for; the hook sees every widget's.
    if (count > 0 && objectOf(values) == static_cast<void*>(watch->m_Window.GetHandle()) &&
        !watch->m_Window.IsEnabled())
        watch->m_Window.CallAfter(watch->m_OnRequest);
    // Stays connected.
    return 1;
}
