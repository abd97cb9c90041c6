#include "LandweaveLib/HxREnvironment.h"

#include "HxRInternal.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxRedirect.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace fs = boost::filesystem;

namespace
{

enum class RState
{
    NotStarted,
    Running,
    Ended
};

std::atomic<RState> g_State{RState::NotStarted};
std::mutex g_StateMutex;
// Why the last start failed, for `GetErrorMessage` while R does not run.
std::string g_StartError;

// R refuses symbol names longer than this with an error.
constexpr std::size_t MaxNameLength = 10000;

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

/// The home that `R RHOME` prints (R looked up in PATH, no shell); empty when R cannot be run or says
/// nothing usable.
std::string AskRHome()
{
    LandweaveLib::HxRedirect child(true);
    if (child.StartChildProcess("R", {"RHOME"}) == 0)
        return std::string();
    // R's start-up script answers at once; one that hangs must not hang the caller.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (child.IsChildRunning())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            child.TerminateChildProcess();
            return std::string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (child.GetExitCode() != 0)
        return std::string();
    std::string home = child.GetStdOutOutput();
    const std::size_t end = home.find_first_of("\r\n");
    if (end != std::string::npos)
        home.erase(end);
    home.erase(0, home.find_first_not_of(" \t"));
    home.erase(home.find_last_not_of(" \t") + 1);
    return home.empty() ? home : WithoutTrailingSeparators(home);
}

/// Starts R as it must be embedded: without R's signal handlers (the host keeps its own) and with the
/// C stack check off, which cannot work when R is called from a thread other than the one that
/// started it. Non-interactive R refuses to start without a save option; an .RData of the current
/// folder is never restored.
void StartR()
{
    static char programName[] = "REmbedTest";
    static char noSave[] = "--no-save";
    static char noRestore[] = "--no-restore";
    static char silent[] = "--silent";
    static char* arguments[] = {programName, noSave, noRestore, silent, nullptr};
    HxR::SetR_SignalHandlers(0);
    HxR::Rf_initialize_R(4, arguments);
    HxR::SetR_CStackLimit(static_cast<std::uintptr_t>(-1));
    HxR::setup_Rmainloop();
}

// Evaluates `call` (protected by the caller) in the global environment; true without an R error.
bool Evaluate(SEXP call)
{
    int error = 0;
    HxR::R_tryEval(call, HxR::GetR_GlobalEnv(), &error);
    return error == 0;
}

// The binding of `name` as seen from the global environment, forced when R has not computed it yet
// (objects of packages); null when unbound.
SEXP LookUp(const std::string& name)
{
    SEXP symbol = LandweaveLib::RInternal::Install(name);
    if (symbol == nullptr)
        return nullptr;
    SEXP value = HxR::Rf_findVar(symbol, HxR::GetR_GlobalEnv());
    if (value == HxR::GetR_UnboundValue())
        return nullptr;
    if (HxR::TYPEOF(value) == PROMSXP)
    {
        int error = 0;
        value = HxR::R_tryEval(value, HxR::GetR_GlobalEnv(), &error);
        if (error != 0)
            return nullptr;
    }
    return value;
}

} // namespace

namespace LandweaveLib
{

namespace RInternal
{

bool IsRunning()
{
    return g_State.load() == RState::Running;
}

void RequireRunning()
{
    if (!IsRunning())
        throw HxTextException("The embedded R environment is not running.");
}

SEXP Install(const std::string& name)
{
    if (name.empty() || name.size() > MaxNameLength || name.find('\0') != std::string::npos)
        return nullptr;
    return HxR::Rf_install(name.c_str());
}

} // namespace RInternal

HxREnvironment::HxREnvironment() = default;

HxREnvironment::~HxREnvironment() = default;

bool HxREnvironment::Load(const fs::path& folder)
{
    std::lock_guard<std::mutex> lock(g_StateMutex);
    if (g_State == RState::Running)
        return true;
    if (g_State == RState::Ended)
    {
        g_StartError = "R has been ended in this process and cannot be started again.";
        return false;
    }

    const char* environmentHome = std::getenv("R_HOME");
    const bool homeSet = environmentHome != nullptr && *environmentHome != '\0';
    std::string libraryFolder;
    std::string home;
    if (!folder.empty())
    {
        libraryFolder = WithoutTrailingSeparators(fs::absolute(folder).string());
        home = fs::path(libraryFolder).parent_path().string();
    }
    else if (homeSet)
    {
        libraryFolder = WithoutTrailingSeparators(environmentHome) + "/lib";
    }
    else
    {
        home = AskRHome();
        if (home.empty())
        {
            g_StartError = "R_HOME is not set and 'R RHOME' gave no R home.";
            return false;
        }
        libraryFolder = home + "/lib";
    }

    std::string errorText;
    if (!HxR::Init(libraryFolder, errorText))
    {
        g_StartError = errorText;
        return false;
    }
    // R finds its own files through R_HOME and stops the process without it.
    if (!homeSet)
        ::setenv("R_HOME", home.c_str(), 1);
    StartR();
    g_StartError.clear();
    g_State = RState::Running;
    return true;
}

bool HxREnvironment::Unload()
{
    std::lock_guard<std::mutex> lock(g_StateMutex);
    if (g_State != RState::Running)
        return true;
    HxR::R_dot_Last();
    HxR::R_RunExitFinalizers();
    HxR::R_CleanTempDir();
    HxR::Rf_endEmbeddedR(0);
    g_State = RState::Ended;
    return true;
}

bool HxREnvironment::IsInitialized()
{
    return RInternal::IsRunning();
}

bool HxREnvironment::LoadScript(const fs::path& script)
{
    if (!IsInitialized())
        return false;
    const std::string path = fs::absolute(script).string();
    SEXP file = HxR::Rf_protect(HxR::Rf_mkString(path.c_str()));
    SEXP call = HxR::Rf_protect(HxR::Rf_lang2(HxR::Rf_install("source"), file));
    const bool ran = Evaluate(call);
    HxR::Rf_unprotect(2);
    return ran;
}

bool HxREnvironment::CallFunction0(const std::string& name)
{
    if (!IsInitialized())
        return false;
    SEXP symbol = RInternal::Install(name);
    if (symbol == nullptr)
        return false;
    SEXP call = HxR::Rf_protect(HxR::Rf_lang1(symbol));
    const bool ran = Evaluate(call);
    HxR::Rf_unprotect(1);
    return ran;
}

HxSExp HxREnvironment::GetValue(const std::string& name)
{
    return FindVariable(name);
}

HxSExp HxREnvironment::FindVariable(const std::string& name)
{
    if (!IsInitialized())
        return HxSExp();
    return HxSExp(LookUp(name));
}

bool HxREnvironment::VariableExists(const std::string& name)
{
    if (!IsInitialized())
        return false;
    SEXP symbol = RInternal::Install(name);
    return symbol != nullptr && HxR::Rf_findVar(symbol, HxR::GetR_GlobalEnv()) != HxR::GetR_UnboundValue();
}

bool HxREnvironment::FunctionExists(const std::string& name)
{
    return VariableExists(name);
}

std::string HxREnvironment::GetErrorMessage()
{
    if (!IsInitialized())
    {
        std::lock_guard<std::mutex> lock(g_StateMutex);
        return g_StartError;
    }
    return HxR::R_curErrorBuf();
}

} // namespace LandweaveLib
