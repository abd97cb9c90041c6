#pragma once

#include <stdexcept>
#include <string>

/// A modelling area whose rows or columns differ from the maps' of a contingency table. Its own
/// class lets the caller tell it from maps that do not fit each other and count again without it.
class HxIncompatibleMaskError : public std::runtime_error
{
public:
    explicit HxIncompatibleMaskError(const std::string& message) : std::runtime_error(message) {}
};
