#include "LandweaveLib/HxFormatString.h"

#include <cstdio>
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
    va_copy(measure, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, measure);
    va_end(measure);
    if (length < 0)
        throw std::runtime_error("FormatString: invalid format or argument");
    if (static_cast<std::size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(length));

    std::string text(static_cast<std::size_t>(length), '\0');
    va_list write;
    va_copy(write, arguments);
    std::vsnprintf(text.data(), text.size() + 1, format, write);
    va_end(write);
    return text;
}
