#pragma once

#include <string>

/// One attribute value of a network element or of a table row: a number or a text, switchable
/// between the two forms. Numbers are read and written in the C locale whatever the environment.
class HxProperty
{
public:
    /// A text property with the empty text.
    HxProperty() = default;
    explicit HxProperty(const std::string& text) : m_Text(text) {}
    explicit HxProperty(double number) : m_Number(number), m_IsNumeric(true) {}

    /// Stores the text as a text value; when parse-text-as-number is on, converts it to a number
    /// where it begins with one.
    void SetValue(const std::string& text);
    /// Stores the number as a numeric value; the text member is left as it was.
    void SetValue(double number);

    /// The number member, whatever the form.
    double GetDoubleValue() const { return m_Number; }
    /// The text of a text value; a numeric value formatted with six significant digits.
    std::string GetStringValue() const;
    bool IsNumeric() const { return m_IsNumeric; }
    /// A text value with the empty text.
    bool IsEmpty() const { return !m_IsNumeric && m_Text.empty(); }

    /// To number: a text beginning with a number becomes that number (the rest is ignored); a text
    /// that does not begin with one stays and the answer is false. To text: the number is
    /// formatted as `GetStringValue` does. Answers whether the value is in the asked form afterwards.
    bool ConvertNumeric(bool toNumber);

    /// The process-wide parse-text-as-number switch; off when the library is loaded. Code that needs
    /// it on sets and restores it around its work.
    static bool GetParseStringAsDouble();
    static void SetParseStringAsDouble(bool parse);

private:
    double m_Number = 0.0;
    std::string m_Text;
    bool m_IsNumeric = false;
};
