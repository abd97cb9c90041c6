#pragma once

#include "LandweaveLib/HxR.h"

#include <string>

namespace LandweaveLib::RInternal
{

/// Whether embedded R has been started and not ended.
bool IsRunning();
/// Throws `HxTextException` unless R is running.
void RequireRunning();

/// R's symbol for `name`; null for names R refuses (empty, or longer than R's limit), for which R
/// would raise an error instead.
SEXP Install(const std::string& name);

/// Runs `body` so that an R error raised inside ends it and is answered as false instead of jumping
/// out of the caller. R leaves by a long jump, so `body` must not own anything with a destructor.
template <class Body> bool RunGuarded(Body& body)
{
    return HxR::R_ToplevelExec([](void* data) { (*static_cast<Body*>(data))(); }, &body) == TRUE;
}

} // namespace LandweaveLib::RInternal
