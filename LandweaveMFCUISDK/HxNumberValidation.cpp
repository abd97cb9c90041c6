/*
 * Turns typed text into integers or doubles and words the message for text that is refused. The
 * parsers trim blanks and demand that the whole remainder is a number. The checks without a range
 * add a message to the parsers, and the checks with a range put a bounds test on top of those. An
 * output value is written on success alone, so refused text leaves the caller's value as it was.
 */
#include "LandweaveMFCUISDK/HxNumberValidation.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace LandweaveMFCUISDK::NumberValidation
{
namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string Trimmed(const std::string& text)
{
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string Format(const char* format, double a, double b)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}
} // namespace

bool ParseInteger(const std::string& text, int& value)
{
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse good text.
    errno = 0;
    char* stop = nullptr;
    const long long parsed = std::strtoll(trimmed.c_str(), &stop, 10);
    // The stop position must be the end of the text: "12a" stops at the "a" and is refused. The
    // explicit bounds catch what fits a long long but not an int, such as 3000000000.
    if (stop != trimmed.c_str() + trimmed.size() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseNumber(const std::string& text, double& value)
{
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return false;
    char* stop = nullptr;
    const double parsed = std::strtod(trimmed.c_str(), &stop);
    // strtod also reads "inf" and "nan" and returns infinity for "1e999"; the finite test refuses
    // all three.
    if (stop != trimmed.c_str() + trimmed.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

std::string IntegerMessage()
{
    return "Please enter an integer.";
}

std::string IntegerRangeMessage(int min, int max)
{
    return "Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) + ".";
}

std::string NumberMessage()
{
    return "Please enter a number.";
}

std::string NumberRangeMessage(double min, double max)
{
    return Format("Please enter a number between %g and %g.", min, max);
}

bool CheckInteger(const std::string& text, int& value, std::string& message)
{
    if (ParseInteger(text, value))
        return true;
    message = IntegerMessage();
    return false;
}

bool CheckNumber(const std::string& text, double& value, std::string& message)
{
    if (ParseNumber(text, value))
        return true;
    message = NumberMessage();
    return false;
}

namespace
{
template <class T, class Check, class Message>
bool CheckInRange(const std::string& text, T min, T max, T& value, std::string& message, Check check,
                  Message rangeMessage)
{
    // Parsing goes into a local so that a number outside the range does not reach the caller. Both
    // bounds are allowed: for 1 to 10, "10" passes, "11" gets the range message and "abc" keeps
    // the message of the plain check.
    T parsed{};
    if (!check(text, parsed, message))
        return false;
    if (parsed < min || parsed > max)
    {
        message = rangeMessage(min, max);
        return false;
    }
    value = parsed;
    return true;
}
} // namespace

bool CheckInteger(const std::string& text, int min, int max, int& value, std::string& message)
{
    // The lambda passes three arguments and so selects the overload without a range; the bare name
    // of an overloaded function could not be deduced as a template argument.
    return CheckInRange(
        text, min, max, value, message, [](auto&... a) { return CheckInteger(a...); }, IntegerRangeMessage);
}

bool CheckNumber(const std::string& text, double min, double max, double& value, std::string& message)
{
    return CheckInRange(
        text, min, max, value, message, [](auto&... a) { return CheckNumber(a...); }, NumberRangeMessage);
}

std::string FormatInteger(int value)
{
    return std::to_string(value);
}

std::string FormatNumber(double value)
{
    char buffer[64];
    // Fifteen significant digits show 0.1 as "0.1"; seventeen would show 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

} // namespace LandweaveMFCUISDK::NumberValidation
