#pragma once

#include <string>

namespace LandweaveMFCUISDK
{

/// How dialog fields of whole and real numbers are read and refused, with the texts a user sees.
/// The wx validators (`HxNumberValidator.h`) show these messages; dialog logic without wx calls the
/// checks directly. A field is read whole: blanks around the number are allowed, anything else after
/// it is not.
namespace NumberValidation
{

/// Reads a whole number in the range of `int`.
bool ParseInteger(const std::string& text, int& value);
/// Reads a real number (what `strtod` reads, NaN and infinities excepted).
bool ParseNumber(const std::string& text, double& value);

/// "Please enter an integer."
std::string IntegerMessage();
/// "Please enter an integer between <min> and <max>."
std::string IntegerRangeMessage(int min, int max);
/// "Please enter a number."
std::string NumberMessage();
/// "Please enter a number between <min> and <max>." with the bounds as "%g" writes them.
std::string NumberRangeMessage(double min, double max);

/// Reads `text` into `value`; on failure `value` stays and `message` gets the text to show: the
/// plain message for text that is no number, the range message for a number outside the range.
bool CheckInteger(const std::string& text, int& value, std::string& message);
bool CheckInteger(const std::string& text, int min, int max, int& value, std::string& message);
bool CheckNumber(const std::string& text, double& value, std::string& message);
bool CheckNumber(const std::string& text, double min, double max, double& value, std::string& message);

/// The text a field shows for `value`: "%d", or "%.15g" for real numbers.
std::string FormatInteger(int value);
std::string FormatNumber(double value);

} // namespace NumberValidation
} // namespace LandweaveMFCUISDK
