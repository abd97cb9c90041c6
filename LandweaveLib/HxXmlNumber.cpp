/*
 * Turns XML text into an int, long long or double: the overloads share one template, which trims
 * white space, parses with a point as decimal separator whatever the global locale, and returns
 * false on failure.
 */
#include "LandweaveLib/HxXmlNumber.h"

#include <locale>
#include <sstream>

namespace LandweaveLib::XML
{

namespace
{
const char* const kXmlWhiteSpace = " \t\n\r";

// Stream extraction decides what a number is; what it leaves unread must be nothing.
template <class T> bool ReadNumber(const std::string& text, T& value)
{
    const std::size_t start = text.find_first_not_of(kXmlWhiteSpace);
    if (start == std::string::npos)
        return false;
    const std::size_t end = text.find_last_not_of(kXmlWhiteSpace) + 1;
    std::istringstream in(text.substr(start, end - start));
    in.imbue(std::locale::classic());
    T read{};
    in >> std::noskipws >> read;
    // Read as an int, "12.5" stops at the point and is refused for the ".5" left over.
    if (in.fail() || in.peek() != std::istringstream::traits_type::eof())
        return false;
    // Assigned only on success, so refused text leaves the caller's value as it was.
    value = read;
    return true;
}
} // namespace

bool ReadXmlNumber(const std::string& text, int& value)
{
    return ReadNumber(text, value);
}

bool ReadXmlNumber(const std::string& text, long long& value)
{
    return ReadNumber(text, value);
}

bool ReadXmlNumber(const std::string& text, double& value)
{
    return ReadNumber(text, value);
}

} // namespace LandweaveLib::XML
