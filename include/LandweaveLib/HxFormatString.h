#pragma once

#include <cstdarg>
#include <string>

/// The text that `std::printf(format, ...)` would print, of any length. Numbers follow the C
/// library's numeric locale, which programs of the system keep at "C".
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The same as `FormatString` for an argument list that the caller has started; `arguments` is
/// left as `va_copy` leaves it, so the caller still ends it with `va_end`.
std::string FormatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

/// The text that `std::printf(format, ...)` would print in the "C" locale, whatever the process's or
/// the thread's numeric locale says: a decimal point and no digit grouping. Numbers that the system
/// writes into files go through this form.
std::string FormatStringC(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// `FormatStringC` for an argument list that the caller has started and ends.
std::string FormatStringCV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

/// `std::sscanf(text, format, ...)` in the "C" locale, whatever the process's numeric locale says;
/// answers what `sscanf` answers (the number of items stored, or EOF).
int ScanStringC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

/// While it lives, the C library formats and parses numbers on the calling thread in the "C" locale
/// (also inside other libraries, such as shapelib's table cells); other threads are not affected.
/// Scopes may nest; each gives back what the thread used before it.
class HxCLocaleScope
{
public:
    HxCLocaleScope();
    ~HxCLocaleScope();
    HxCLocaleScope(const HxCLocaleScope&) = delete;
    HxCLocaleScope& operator=(const HxCLocaleScope&) = delete;

private:
    void* m_Previous; // the thread's locale before the scope (a locale_t)
};
