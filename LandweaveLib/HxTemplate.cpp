/*
 * Fills a ctemplate dictionary with values, lists, tables and sections, then expands a template
 * file with it into a string or an output file. The root object owns its dictionary, while a
 * sub-template wraps a section dictionary inside its parent's. Values must be set before Expand or
 * ApplyTemplate, which read the dictionary as it stands at that moment.
 */
#include "LandweaveLib/HxTemplate.h"

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/filesystem/operations.hpp>

#include <ctemplate/template.h>
#include <ctemplate/template_dictionary.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

HxTemplate::HxTemplate() : m_Dictionary(new ctemplate::TemplateDictionary("dict")), m_OwnsDictionary(true) {}

// The section dictionary is borrowed: the parent dictionary frees it, so the destructor must not.
HxTemplate::HxTemplate(ctemplate::TemplateDictionary* sectionDictionary)
    : m_Dictionary(sectionDictionary), m_OwnsDictionary(false)
{
}

HxTemplate::~HxTemplate()
{
    // Sub-templates point into section dictionaries that this dictionary owns: they go first.
    m_SubTemplates.clear();
    if (m_OwnsDictionary)
        delete m_Dictionary;
}

// The returned pointer stays owned by m_SubTemplates and is valid until this object is destroyed.
// Another call with the same name adds another section, which the template shows as a further
// repetition.
HxTemplate* HxTemplate::CreateSubTemplate(const std::string& name)
{
    m_SubTemplates.emplace_back(new HxTemplate(m_Dictionary->AddSectionDictionary(name)));
    return m_SubTemplates.back().get();
}

void HxTemplate::ShowSection(const std::string& name)
{
    m_Dictionary->ShowSection(name);
}

void HxTemplate::SetValue(const std::string& name, const std::string& text)
{
    // The dictionary copies both the name and the text.
    m_Dictionary->SetValue(name, text);
}

namespace
{
// This overload wins for strings and hands them on without a copy; numbers take the template below
// and go through ToText.
const std::string& TextOf(const std::string& text)
{
    return text;
}
template <typename T> std::string TextOf(T value)
{
    return HxTemplate::ToText(value);
}
} // namespace

// Adds one section per value: name "N" with 3 and 5 gives two N_ROW sections, whose N_VAL is 3 and
// 5. An empty vector adds no section.
template <typename T> void HxTemplate::SetList(const std::string& name, const std::vector<T>& values)
{
    const std::string rowName = name + "_ROW";
    const std::string valueName = name + "_VAL";
    for (const T& value : values)
        m_Dictionary->AddSectionDictionary(rowName)->SetValue(valueName, TextOf(value));
}

template <typename T>
void HxTemplate::SetTable(const std::string& name, const std::vector<std::vector<T>>& rows)
{
    const std::string rowName = name + "_ROW";
    const std::string columnName = name + "_COL";
    const std::string valueName = name + "_VAL";
    for (const std::vector<T>& row : rows)
    {
        // The row section is added before its cells are looked at, so an empty row still shows up
        // as a row without columns.
        ctemplate::TemplateDictionary* rowDictionary = m_Dictionary->AddSectionDictionary(rowName);
        for (const T& cell : row)
            rowDictionary->AddSectionDictionary(columnName)->SetValue(valueName, TextOf(cell));
    }
}

void HxTemplate::SetValue(const std::string& name, const std::vector<int>& values)
{
    SetList(name, values);
}

void HxTemplate::SetValue(const std::string& name, const std::vector<double>& values)
{
    SetList(name, values);
}

void HxTemplate::SetValue(const std::string& name, const std::vector<std::vector<std::string>>& rows)
{
    SetTable(name, rows);
}

void HxTemplate::SetValue(const std::string& name, const std::vector<std::vector<int>>& rows)
{
    SetTable(name, rows);
}

void HxTemplate::SetValue(const std::string& name, const std::vector<std::vector<double>>& rows)
{
    SetTable(name, rows);
}

// Seventeen significant digits are enough to read back the same double, at the price of texts such
// as 0.10000000000000001 for 0.1. The sign is taken from the sign bit because a comparison with
// zero cannot tell it for a NaN.
std::string HxTemplate::ToText(double value)
{
    const char* sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value))
        return std::string(sign) + "nan";
    if (std::isinf(value))
        return std::string(sign) + "inf";
    // to_chars with the general format and a precision is "%.*g" without the locale's decimal point.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
    // to_chars writes no terminator, so the end must come from result.ptr.
    return std::string(buffer, result.ptr);
}

bool HxTemplate::Expand(const boost::filesystem::path& templateFile, std::string& text) const
{
    text.clear();
    return ctemplate::ExpandTemplate(templateFile.string(), ctemplate::DO_NOT_STRIP, m_Dictionary, &text);
}

// Without force, a failed expansion returns false before the output file or failure is touched.
// With force, whatever text the expansion left is written, possibly none, and the result then
// tells only whether the write succeeded.
bool HxTemplate::ApplyTemplate(const boost::filesystem::path& templateFile,
                               const boost::filesystem::path& outputFile, bool force,
                               LandweaveLib::IO::Durability durability,
                               LandweaveLib::IO::HxFileFailure* failure) const
{
    std::string text;
    const bool expanded = Expand(templateFile, text);
    if (!expanded && !force)
        return false;
    return LandweaveLib::IO::WriteFileAtomically(outputFile.string(), text, failure, durability);
}
