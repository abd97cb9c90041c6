#pragma once

#include <cstdarg>
#include <string>

/// The text that `std::printf(format, ...)` would print, of any length. Numbers follow the C
/// library's numeric locale, which programs of the system keep at "C".
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The same as `FormatString` for an argument list that the caller has started; `arguments` is
/// left as `va_copy` leaves it, so the caller still ends it with `va_end`.
std::string FormatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
