#pragma once

#include <istream>
#include <locale>
#include <sstream>
#include <string>

/// The whole text as a number in the C locale, blanks around it allowed; false, with `number` left
/// alone, for any other text.
inline bool HxParseNumber(const std::string& text, double& number)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    if (!(stream >> value))
        return false;
    stream >> std::ws;
    if (!stream.eof())
        return false;
    number = value;
    return true;
}
