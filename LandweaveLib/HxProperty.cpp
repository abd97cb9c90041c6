/*
 * Keeps a property as either text or a number, with `m_IsNumeric` telling which member is current,
 * and converts between the two in the classic locale so that the decimal point is '.' everywhere.
 * A process-wide switch makes newly set text try to become a number at once.
 */
#include "LandweaveLib/HxProperty.h"

#include <atomic>
#include <locale>
#include <sstream>

namespace
{
std::atomic<bool> g_ParseStringAsDouble{false};

std::string FormatPropertyNumber(double number)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Default precision keeps six significant digits: 1234567 becomes "1.23457e+06".
    out << number;
    return out.str();
}
} // namespace

void HxProperty::SetValue(const std::string& text)
{
    m_Text = text;
    m_IsNumeric = false;
    if (GetParseStringAsDouble())
        ConvertNumeric(true);
}

void HxProperty::SetValue(double number)
{
    m_Number = number;
    m_IsNumeric = true;
}

std::string HxProperty::GetStringValue() const
{
    return m_IsNumeric ? FormatPropertyNumber(m_Number) : m_Text;
}

bool HxProperty::ConvertNumeric(bool toNumber)
{
    if (toNumber == m_IsNumeric)
        return true;
    if (!toNumber)
    {
        m_Text = FormatPropertyNumber(m_Number);
        m_IsNumeric = false;
        return true;
    }
    std::istringstream in(m_Text);
    in.imbue(std::locale::classic());
    double number = 0.0;
    // Only a leading number is needed, so "12 m" gives 12. On failure the text and the flag stay
    // unchanged.
    if (!(in >> number))
        return false;
    m_Number = number;
    m_Text.clear();
    m_IsNumeric = true;
    return true;
}

bool HxProperty::GetParseStringAsDouble()
{
    return g_ParseStringAsDouble.load();
}

void HxProperty::SetParseStringAsDouble(bool parse)
{
    g_ParseStringAsDouble.store(parse);
}
