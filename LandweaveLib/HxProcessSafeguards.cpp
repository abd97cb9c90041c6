/*
 * Turns raised floating-point flags and failed allocations into counts, message boxes, exceptions
 * or process exit. The public floating-point checks only build a header text; one shared routine
 * then reads the flags, clears them and decides whether they matter. On the memory side a single
 * atomic slot holds the current handler, and an installer object swaps both that slot and the
 * standard new handler for its lifetime. Installers must end in the reverse order of their
 * creation, because each puts back what it found.
 */
#include "LandweaveLib/HxProcessSafeguards.h"

#include "LandweaveLib/HxMessageBox.h"

#include <atomic>
#include <cfenv>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
unsigned g_FpErrorCount = 0;
bool g_FpErrorMsgBox = true;

struct FpBit
{
    int native;
    unsigned value;
};

// `ReadFpStatus` and the clearing mask both walk this table, so a flag added here is tested and
// cleared together.
const FpBit kFpBits[] = {
    {FE_INEXACT, HX_FP_INEXACT},   {FE_UNDERFLOW, HX_FP_UNDERFLOW}, {FE_OVERFLOW, HX_FP_OVERFLOW},
    {FE_DIVBYZERO, HX_FP_ZERODIVIDE}, {FE_INVALID, HX_FP_INVALID},
#ifdef __FE_DENORM
    {__FE_DENORM, HX_FP_DENORMAL},
#endif
};

int AllNativeFpBits()
{
    int all = 0;
    for (const FpBit& bit : kFpBits)
        all |= bit.native;
    return all;
}

void HandleFpFlags(const std::string& header)
{
    const unsigned status = ReadFpStatus();
    if (status == 0)
        return;
    // The flags are sticky, so they are cleared even when only harmless ones are set; otherwise
    // the next check would report them again.
    std::feclearexcept(AllNativeFpBits());
    // INEXACT alone ends here uncounted, while INEXACT with OVERFLOW leaves OVERFLOW after masking
    // and goes on.
    const unsigned harmless = HX_FP_INEXACT | HX_FP_UNDERFLOW | HX_FP_DENORMAL;
    if ((status & ~harmless) == 0)
        return;
    // Counts failed checks, not flags: OVERFLOW and INVALID found together add one. The count also
    // rises when the message box is turned off.
    ++g_FpErrorCount;
    if (!g_FpErrorMsgBox)
        return;
    std::string text = header + "\n";
    if (status & HX_FP_OVERFLOW)
        text += "\tOVERFLOW\n";
    if (status & HX_FP_ZERODIVIDE)
        text += "\tZERODIVIDE\n";
    if (status & HX_FP_INVALID)
        text += "\tINVALID\n";
    text += "\nError flags cleared";
    LandweaveLib::UI::ShowMessageBox(text, "Landweave", LandweaveLib::UI::MB_OK);
}
} // namespace

unsigned ReadFpStatus()
{
    // Reads the calling thread's flags and leaves them raised; only `HandleFpFlags` clears them.
    const int raised = std::fetestexcept(AllNativeFpBits());
    unsigned status = 0;
    for (const FpBit& bit : kFpBits)
        if (raised & bit.native)
            status |= bit.value;
    return status;
}

void HandleFpFlags_NonInlined(const char* what, const char* where)
{
    HandleFpFlags(std::string("Floating point errors detected within '") + what + "' in '" + where + "'\n");
}

void HandleFpFlags_NonInlined(const char* what, const char* where, const char* file, int line)
{
    HandleFpFlags(std::string("Floating point errors detected within '") + what + "' in '" + where +
                  "',\n\tfile '" + file + "', line " + std::to_string(line) + "\n");
}

void HandleFpFlags_NonInlined(const char* file, int line)
{
    HandleFpFlags(std::string("Floating point errors detected\nFile: ") + file + "\nLine: " + std::to_string(line) +
                  "\n");
}

void SetFpErrorMsgBox(bool show)
{
    g_FpErrorMsgBox = show;
}

unsigned GetFpErrorCount()
{
    return g_FpErrorCount;
}

void ClearFpErrorCount()
{
    g_FpErrorCount = 0;
}

int AnsiCPPNewHandler(std::size_t)
{
    throw std::bad_alloc();
}

int VCNewHandler(std::size_t)
{
    return 0;
}

int LandweaveVerboseNewHandler(std::size_t)
{
    LandweaveLib::UI::ShowMessageBox("Out of memory.\nPlease close some applications and try again.", "Landweave",
                                     LandweaveLib::UI::MB_ICONERROR);
    throw std::bad_alloc();
}

int LandweaveVerboseNewHandlerWithExit(std::size_t)
{
    LandweaveLib::UI::ShowMessageBox("Out of memory.\nPlease, close some applications, restart and try again.",
                                     "Landweave", LandweaveLib::UI::MB_ICONERROR);
    // Runs static destructors and atexit functions, but not the destructors of objects still on
    // the stack.
    std::exit(1);
}

namespace
{
std::atomic<HxNewHandler> g_InstalledHandler{nullptr};

// The standard new handler cannot learn the size that failed, so the installed handler gets 0.
// A handler that answers 0 freed nothing: the allocation then fails with std::bad_alloc, as it
// would without any handler.
void StdNewHandlerTrampoline()
{
    // Returning normally makes operator new try the allocation again, so a handler may answer
    // non-zero only if it released something; otherwise the retry repeats without end.
    HxNewHandler handler = g_InstalledHandler.load();
    if (handler == nullptr || handler(0) == 0)
        throw std::bad_alloc();
}
} // namespace

bool CNewHandlerInstaller::m_SomethingInstalled = false;

// A null handler also removes the standard one, so a failed allocation throws std::bad_alloc
// directly.
CNewHandlerInstaller::CNewHandlerInstaller(HxNewHandler handler)
    : m_PreviousHandler(g_InstalledHandler.exchange(handler)),
      m_PreviousStdHandler(std::set_new_handler(handler != nullptr ? &StdNewHandlerTrampoline : nullptr))
{
    m_SomethingInstalled = true;
}

CNewHandlerInstaller::~CNewHandlerInstaller()
{
    g_InstalledHandler.store(m_PreviousHandler);
    std::set_new_handler(m_PreviousStdHandler);
}

HxNewHandler GetInstalledNewHandler()
{
    return g_InstalledHandler.load();
}

int CallInstalledNewHandler(std::size_t size)
{
    // Unlike the trampoline, this passes the real size on. With no handler installed the answer is
    // 0, the same as "nothing freed".
    HxNewHandler handler = g_InstalledHandler.load();
    return handler != nullptr ? handler(size) : 0;
}

void CheckMemoryAvailable(std::size_t size, const char* what)
{
    bool available = true;
    {
        // The throwing handler hides any outer one during the trial, so a verbose or exiting
        // handler cannot act before the message below. The inner scope restores the outer handler
        // before that message is shown.
        CNewHandlerInstaller installer(&AnsiCPPNewHandler);
        try
        {
            // The block is released at once: this is a trial, not a reservation.
            char* block = new char[size];
            delete[] block;
        }
        catch (const std::bad_alloc&)
        {
            available = false;
        }
    }
    if (!available)
    {
        LandweaveLib::UI::ShowMessageBox(std::string("Not enough memory to run '") + what + "'.\n" +
                                             "Please, try again with a less memory demanding simulation.",
                                         "Landweave", LandweaveLib::UI::MB_ICONERROR);
        std::exit(1);
    }
}
