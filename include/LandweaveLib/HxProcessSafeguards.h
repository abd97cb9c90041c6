#pragma once

#include <cstddef>

// Process-wide safety nets: floating-point status checks and out-of-memory handlers.

// Floating-point status bits, in the values the checks have always reported.
constexpr unsigned HX_FP_INEXACT = 0x1;
constexpr unsigned HX_FP_UNDERFLOW = 0x2;
constexpr unsigned HX_FP_OVERFLOW = 0x4;
constexpr unsigned HX_FP_ZERODIVIDE = 0x8;
constexpr unsigned HX_FP_INVALID = 0x10;
constexpr unsigned HX_FP_DENORMAL = 0x80000;

/// Reads and clears the calling thread's floating-point status. When overflow, zero divide or
/// invalid was raised, counts one error and, when the message-box switch is on, reports it (OK box)
/// with the header of the overload: "within 'what' in 'where'", plus the file and line, or only
/// the file and line. Inexact, underflow and denormal results are cleared without a report.
void HandleFpFlags_NonInlined(const char* what, const char* where);
void HandleFpFlags_NonInlined(const char* what, const char* where, const char* file, int line);
void HandleFpFlags_NonInlined(const char* file, int line);
void SetFpErrorMsgBox(bool show);
unsigned GetFpErrorCount();
void ClearFpErrorCount();

/// The calling thread's status in the bit values above (for tests and the checks).
unsigned ReadFpStatus();

/// A new handler: answers non-zero when it freed memory (the allocation is tried again), zero to let
/// the allocation fail, or throws.
using HxNewHandler = int (*)(std::size_t size);

/// Throws `std::bad_alloc`.
int AnsiCPPNewHandler(std::size_t size);
/// Answers 0: nothing was freed, the allocation fails with `std::bad_alloc`.
int VCNewHandler(std::size_t size);
/// Tells the user that memory ran out ("Landweave", error box), then throws `std::bad_alloc`.
int LandweaveVerboseNewHandler(std::size_t size);
/// Tells the user that memory ran out, then ends the process with exit code 1.
int LandweaveVerboseNewHandlerWithExit(std::size_t size);

/// Installs a new handler for the lifetime of the object and restores the previous one after it.
/// The handler serves `operator new`; `malloc` never calls it on this platform. Installation
/// affects the whole process: done at start-up, at exit or around a single check.
class CNewHandlerInstaller
{
public:
    explicit CNewHandlerInstaller(HxNewHandler handler);
    ~CNewHandlerInstaller();
    CNewHandlerInstaller(const CNewHandlerInstaller&) = delete;
    CNewHandlerInstaller& operator=(const CNewHandlerInstaller&) = delete;

    /// Whether any installer was ever created in this process.
    static bool IsSomethingInstalled() { return m_SomethingInstalled; }

private:
    HxNewHandler m_PreviousHandler;
    void (*m_PreviousStdHandler)();
    static bool m_SomethingInstalled;
};

/// The handler in force through an installer, or null.
HxNewHandler GetInstalledNewHandler();

/// Calls the installed handler for an allocation of `size` bytes that failed; answers its result,
/// or 0 when none is installed. Lets code with its own allocations (memory-mapped tiles) ask for
/// memory the same way `operator new` does.
int CallInstalledNewHandler(std::size_t size);

/// Allocates and frees `size` bytes; when that fails, tells the user that there is not enough
/// memory to run `what` and ends the process with exit code 1.
void CheckMemoryAvailable(std::size_t size, const char* what);
