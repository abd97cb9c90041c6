#pragma once

#include "LandweaveLib/HxLfit.h"

#include <exception>
#include <string>

/// The error of the least-squares fit and its elimination. Callers outside the core library catch it
/// as `std::exception`.
class HxNrException : public std::exception
{
public:
    explicit HxNrException(const std::string& text);
    ~HxNrException() override;
    const char* what() const noexcept override;

private:
    std::string m_Text;
};

/// Writes the three error lines to standard error and throws `HxNrException` with `text`.
[[noreturn]] void ThrowNrError(const std::string& text);

/// Gauss-Jordan elimination with full pivoting: `a` (n by n) is replaced by its inverse and `b`
/// (n by m right-hand sides) by the solutions. Throws "gaussj: Singular Matrix" when no pivot other
/// than 0 is left.
void gaussj(NRMat<double>& a, NRMat<double>& b);
