/*
 * Binds R's functions and variables by name from libR.so at run time and exposes them as static
 * members of `HxR`. `Init` has to succeed before a forwarder or accessor is used, since these go
 * through pointers that are null until then. A mutex serialises `Init` and `IsLoaded`; the
 * accessors take no lock.
 */
#include "LandweaveLib/HxR.h"

#include "LandweaveLib/HxDynamicLibrary.h"

#include <mutex>

// `HX_R_FUNCTIONS` applies a macro to each listed function. It is expanded three times, to define,
// bind and reset the pointers, so a new entry in the list gets all three.
#define HX_R_DEFINE_FORWARDER(name) decltype(&::name) HxR::name = nullptr;
HX_R_FUNCTIONS(HX_R_DEFINE_FORWARDER)
#undef HX_R_DEFINE_FORWARDER

namespace
{

// The data symbols, as addresses of the variables in the loaded library.
struct RDataSymbols
{
    // Addresses are kept rather than values because R fills these variables during its own
    // start-up, after binding; the accessors read the current value on each call.
    SEXP* globalEnv = nullptr;
    SEXP* unboundValue = nullptr;
    SEXP* dimSymbol = nullptr;
    SEXP* dimNamesSymbol = nullptr;
    SEXP* namesSymbol = nullptr;
    SEXP* nameSymbol = nullptr;
    SEXP* nilValue = nullptr;
    int* signalHandlers = nullptr;
    std::uintptr_t* cStackLimit = nullptr;
};

RDataSymbols g_Data;

class HxRLibrary : public HxDynamicLibrary
{
protected:
    bool LinkFunctions(std::string& errorText) override
    {
        bool complete = true;
        auto bind = [&](const char* name)
        {
            void* address = GetFunctionPtr(name);
            // Only the first missing symbol is reported, but binding runs on through the rest.
            if (address == nullptr && complete)
            {
                errorText = "The R library " + GetFileName().string() + " has no symbol " + name + ".";
                complete = false;
            }
            return address;
        };
#define HX_R_BIND(name) HxR::name = reinterpret_cast<decltype(&::name)>(bind(#name));
        HX_R_FUNCTIONS(HX_R_BIND)
#undef HX_R_BIND
        g_Data.globalEnv = static_cast<SEXP*>(bind("R_GlobalEnv"));
        g_Data.unboundValue = static_cast<SEXP*>(bind("R_UnboundValue"));
        g_Data.dimSymbol = static_cast<SEXP*>(bind("R_DimSymbol"));
        g_Data.dimNamesSymbol = static_cast<SEXP*>(bind("R_DimNamesSymbol"));
        g_Data.namesSymbol = static_cast<SEXP*>(bind("R_NamesSymbol"));
        g_Data.nameSymbol = static_cast<SEXP*>(bind("R_NameSymbol"));
        g_Data.nilValue = static_cast<SEXP*>(bind("R_NilValue"));
        g_Data.signalHandlers = static_cast<int*>(bind("R_SignalHandlers"));
        g_Data.cStackLimit = static_cast<std::uintptr_t*>(bind("R_CStackLimit"));
        return complete;
    }

    void UnlinkFunctions() override
    {
// Leaves no pointer into a library that is being unloaded.
#define HX_R_UNBIND(name) HxR::name = nullptr;
        HX_R_FUNCTIONS(HX_R_UNBIND)
#undef HX_R_UNBIND
        g_Data = RDataSymbols();
    }
};

std::mutex g_InitMutex;

// Never destroyed: R cannot be unloaded once started, so libR.so stays loaded until the process ends.
HxRLibrary* g_Library = nullptr;

} // namespace

bool HxR::Init(const std::string& folder, std::string& errorText)
{
    std::lock_guard<std::mutex> lock(g_InitMutex);
    // Once loaded, later calls succeed whatever folder they name, and the first library stays in
    // use.
    if (g_Library != nullptr && g_Library->IsLoaded())
        return true;
    // The object is reused after a failed attempt, so a caller can try another folder.
    if (g_Library == nullptr)
        g_Library = new HxRLibrary();
    std::string file = folder;
    // "/opt/R/lib" and "/opt/R/lib/" give the same file; an empty folder leaves the bare name
    // "libR.so".
    if (!file.empty() && file.back() != '/')
        file += '/';
    file += "libR.so";
    if (g_Library->LoadDll(file, errorText))
        return true;
    // Loading can fail after some symbols were bound, so a half-linked library is not kept.
    g_Library->UnloadDll();
    return false;
}

bool HxR::IsLoaded()
{
    std::lock_guard<std::mutex> lock(g_InitMutex);
    return g_Library != nullptr && g_Library->IsLoaded();
}

SEXP HxR::GetR_GlobalEnv()
{
    return *g_Data.globalEnv;
}

SEXP HxR::GetR_UnboundValue()
{
    return *g_Data.unboundValue;
}

SEXP HxR::GetR_DimSymbol()
{
    return *g_Data.dimSymbol;
}

SEXP HxR::GetR_DimNamesSymbol()
{
    return *g_Data.dimNamesSymbol;
}

SEXP HxR::GetR_NamesSymbol()
{
    return *g_Data.namesSymbol;
}

SEXP HxR::GetR_NameSymbol()
{
    return *g_Data.nameSymbol;
}

SEXP HxR::GetR_NilValue()
{
    return *g_Data.nilValue;
}

// Writes R's own variable. `StartR` does this before `Rf_initialize_R`, so that R does not install
// its handlers.
void HxR::SetR_SignalHandlers(int value)
{
    *g_Data.signalHandlers = value;
}

// To be set after `Rf_initialize_R`, which computes a limit itself and would overwrite an earlier
// value.
void HxR::SetR_CStackLimit(std::uintptr_t value)
{
    *g_Data.cStackLimit = value;
}
