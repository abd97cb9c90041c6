#pragma once

// The one reading of a number that the system's XML files hold, in an element's text or in an
// attribute: every reader of a number from those files goes through it, so that a number means
// the same wherever it is written.

#include <string>

namespace LandweaveLib::XML
{

/// Reads `text` as one number of the target's type in the classic "C" locale, whatever the
/// process's locale is: decimal digits with an optional sign, and for a double a fraction and an
/// exponent ("-3.25E+2"). XML white space (blank, tab, line feed, carriage return) may stand before
/// and after the number, nothing else: "34O68", "0,5" and "1 2" are no number, nor is a text of
/// white space alone. A number outside the type's range is none either. On false `value` is as it
/// was.
bool ReadXmlNumber(const std::string& text, int& value);
bool ReadXmlNumber(const std::string& text, long long& value);
bool ReadXmlNumber(const std::string& text, double& value);

} // namespace LandweaveLib::XML
