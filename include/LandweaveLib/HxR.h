#pragma once

// R's headers without their short aliases (length, error, …), which would clash with ordinary names.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
// clang-format off
#include <Rinternals.h>
#include <R_ext/Parse.h>
#include <Rembedded.h>
// clang-format on

#include <cstdint>
#include <string>

// The functions of R's embedding interface that the binding calls, bound by name from libR.so.
#define HX_R_FUNCTIONS(X)                                                                                    \
    X(Rf_initEmbeddedR)                                                                                      \
    X(Rf_endEmbeddedR)                                                                                       \
    X(R_dot_Last)                                                                                            \
    X(R_RunExitFinalizers)                                                                                   \
    X(R_CleanTempDir)                                                                                        \
    X(Rf_unprotect)                                                                                          \
    X(R_tryEval)                                                                                             \
    X(Rf_lang1)                                                                                              \
    X(Rf_lang2)                                                                                              \
    X(Rf_install)                                                                                            \
    X(INTEGER)                                                                                               \
    X(LENGTH)                                                                                                \
    X(TRUELENGTH)                                                                                            \
    X(Rf_protect)                                                                                            \
    X(Rf_allocVector)                                                                                        \
    X(Rf_mkString)                                                                                           \
    X(Rf_translateChar)                                                                                      \
    X(R_CHAR)                                                                                                \
    X(STRING_ELT)                                                                                            \
    X(Rf_asChar)                                                                                             \
    X(Rf_findVar)                                                                                            \
    X(Rf_setVar)                                                                                             \
    X(Rf_asReal)                                                                                             \
    X(REAL)                                                                                                  \
    X(Rf_defineVar)                                                                                          \
    X(TYPEOF)                                                                                                \
    X(Rf_length)                                                                                             \
    X(ATTRIB)                                                                                                \
    X(Rf_getAttrib)                                                                                          \
    X(Rf_setAttrib)                                                                                          \
    X(SET_STRING_ELT)                                                                                        \
    X(Rf_mkChar)                                                                                             \
    X(VECTOR_ELT)                                                                                            \
    X(Rf_allocList)                                                                                          \
    X(SETCAR)                                                                                                \
    X(Rf_type2char)                                                                                          \
    X(R_ParseVector)                                                                                         \
    X(R_curErrorBuf)                                                                                         \
    X(Rf_initialize_R)                                                                                       \
    X(setup_Rmainloop)                                                                                       \
    X(R_ToplevelExec)                                                                                        \
    X(R_PreserveObject)                                                                                      \
    X(R_ReleaseObject)                                                                                       \
    X(Rf_asInteger)                                                                                          \
    X(Rf_coerceVector)                                                                                       \
    X(Rf_mkCharCE)

/// Static forwarders to R's library libR.so, loaded at run time and bound by name (the program is
/// never linked against it). Each function member carries R's own name and signature and calls the
/// bound address: they are valid only after `Init` has answered true, and R's own rules apply to
/// them (one thread at a time, values protected from the garbage collector while they are built).
/// Including this header needs R's headers (the `Landweave::RHeaders` target).
///
/// The library, once loaded, stays loaded until the process ends: R cannot be unloaded once started.
class HxR
{
public:
    /// Loads "libR.so" from `folder` and binds every function and data symbol. True when it is loaded
    /// and bound, also at once when an earlier call succeeded. False, with the reason in `errorText`,
    /// when the file cannot be loaded or lacks one of the names; the library is then released again.
    [[nodiscard]] static bool Init(const std::string& folder, std::string& errorText);
    static bool IsLoaded();

#define HX_R_DECLARE_FORWARDER(name) static decltype(&::name) name;
    HX_R_FUNCTIONS(HX_R_DECLARE_FORWARDER)
#undef HX_R_DECLARE_FORWARDER

    /// R's data symbols, read through the variables the library exports.
    static SEXP GetR_GlobalEnv();
    static SEXP GetR_UnboundValue();
    static SEXP GetR_DimSymbol();
    static SEXP GetR_DimNamesSymbol();
    static SEXP GetR_NamesSymbol();
    static SEXP GetR_NameSymbol();
    static SEXP GetR_NilValue();

    /// R's switches for embedding: whether R installs its own signal handlers (read when R starts),
    /// and the limit of R's C stack check (`(uintptr_t)-1` turns the check off).
    static void SetR_SignalHandlers(int value);
    static void SetR_CStackLimit(std::uintptr_t value);

    static int GetINTSXP()
    {
        return INTSXP;
    }
    static int GetREALSXP()
    {
        return REALSXP;
    }
    static int GetSTRSXP()
    {
        return STRSXP;
    }
    static int GetVECSXP()
    {
        return VECSXP;
    }
};
