#pragma once

#include "LandweaveLib/HxSExp.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace LandweaveLib
{

/// The R environment embedded in the process: loads R's library at run time, starts R once, runs R
/// scripts in R's global environment and reads the values they leave there.
///
/// Instances hold no state: R, once started, belongs to the process and stays loaded when an
/// instance is destroyed. R can be started once per process; after `Unload` it cannot be started
/// again. R may be started from any thread, but all calls into R must come from one thread at a
/// time.
class HxREnvironment
{
public:
    HxREnvironment();
    ~HxREnvironment();

    /// Starts R; true when it runs (at once when it ran already, whatever `folder` says). The folder of
    /// libR.so is `folder` when given; else `$R_HOME/lib`; else the lib folder of the home that
    /// `R RHOME` prints (R found through PATH). When the environment has no R_HOME, it is set to the
    /// home found (the parent of a given folder). False, with nothing changed, when no library can be
    /// loaded there; also after `Unload`. `GetErrorMessage` then tells why.
    [[nodiscard]] bool Load(const boost::filesystem::path& folder);
    /// Ends R (running `.Last` and R's exit finalizers, removing its temporary folder); true. The
    /// library stays loaded, and R cannot start again in this process.
    bool Unload();
    static bool IsInitialized();

    /// Runs `script` with R's `source` (a relative path against the current folder); true when it
    /// ran without an R error.
    [[nodiscard]] bool LoadScript(const boost::filesystem::path& script);
    /// Calls the R function `name` without arguments; true when it ran without an R error.
    bool CallFunction0(const std::string& name);
    /// The value of `name` as seen from R's global environment; an empty value when it is unbound.
    HxSExp GetValue(const std::string& name);
    static HxSExp FindVariable(const std::string& name);
    /// Whether `name` is bound as seen from R's global environment (a value of any kind).
    static bool VariableExists(const std::string& name);
    static bool FunctionExists(const std::string& name);
    /// R's text of its last error; before R runs, why it could not be started.
    std::string GetErrorMessage();
};

} // namespace LandweaveLib
