/*
 * Formats and scans text in printf and scanf style with std::string results. The variadic
 * functions pass their arguments to FormatStringV, and the C variants first hold an
 * HxCLocaleScope, so that numbers use a decimal point whatever locale the thread has.
 */
#include "LandweaveLib/HxFormatString.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <stdexcept>

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatStringV(const char* format, va_list arguments)
{
    // The first pass measures into a small buffer; only texts that do not fit are formatted twice.
    char buffer[256];
    va_list measure;
    // Formatting uses up a va_list, so each pass needs its own copy.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, measure);
    va_end(measure);
    if (length < 0)
        throw std::runtime_error("FormatString: invalid format or argument");
    // The length leaves out the terminating zero: 255 characters still fit, 256 need the second
    // pass.
    if (static_cast<std::size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(length));

    std::string text(static_cast<std::size_t>(length), '\0');
    va_list write;
    va_copy(write, arguments);
    std::vsnprintf(text.data(), text.size() + 1, format, write);
    va_end(write);
    return text;
}

namespace
{
// The "C" locale object, made once and kept for the life of the process.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
} // namespace

// uselocale changes the calling thread only, so the scope must end on the thread that began it. If
// the locale could not be made, nothing changes.
HxCLocaleScope::HxCLocaleScope() : m_Previous(nullptr)
{
    const locale_t c = CLocale();
    if (c != static_cast<locale_t>(nullptr))
        m_Previous = uselocale(c);
}

HxCLocaleScope::~HxCLocaleScope()
{
    if (m_Previous != nullptr)
        uselocale(static_cast<locale_t>(m_Previous));
}

std::string FormatStringC(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const HxCLocaleScope scope;
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatStringCV(const char* format, va_list arguments)
{
    const HxCLocaleScope scope;
    return FormatStringV(format, arguments);
}

// Returns the number of values stored, or EOF if the text ends before the first.
int ScanStringC(const char* text, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const HxCLocaleScope scope;
    const int result = std::vsscanf(text, format, arguments);
    va_end(arguments);
    return result;
}
