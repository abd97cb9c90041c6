#pragma once

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace ctemplate
{
class TemplateDictionary;
}

/// A dictionary of values for text templates, and the expansion of template files into output files.
///
/// Values go into one ctemplate dictionary: plain variables, lists and tables (repeated sections) and
/// sections that are shown. The template file's markup decides where they appear; the library does the
/// parsing and expansion, through its process-wide template cache. A template made by the constructor
/// owns its dictionary; a sub-template is bound to a section dictionary of its parent and is owned by
/// the parent, so it lives exactly as long as the parent. Numbers become text in the C locale whatever
/// the environment says. Names are used exactly as given (case matters) and are not checked against
/// the template. A template belongs to one thread; it is not copyable.
class HxTemplate
{
public:
    HxTemplate();
    ~HxTemplate();
    HxTemplate(const HxTemplate&) = delete;
    HxTemplate& operator=(const HxTemplate&) = delete;

    /// Adds one more repetition of the section `name` and answers a template bound to it. The
    /// sub-template is owned by this template.
    HxTemplate* CreateSubTemplate(const std::string& name);
    /// Shows the section `name` once.
    void ShowSection(const std::string& name);

    /// Sets the variable; a later value replaces an earlier one.
    void SetValue(const std::string& name, const std::string& text);
    void SetValue(const std::string& name, const char* text) { SetValue(name, std::string(text)); }

    /// Lists: each element adds a section `name`_ROW whose variable `name`_VAL holds the element's text.
    /// An empty list adds nothing; a second call with the same name appends.
    void SetValue(const std::string& name, const std::vector<int>& values);
    void SetValue(const std::string& name, const std::vector<double>& values);

    /// Tables: each row adds a section `name`_ROW; each cell of it adds a section `name`_COL inside the
    /// row whose variable `name`_VAL holds the cell's text. An empty row adds a row without columns.
    void SetValue(const std::string& name, const std::vector<std::vector<std::string>>& rows);
    void SetValue(const std::string& name, const std::vector<std::vector<int>>& rows);
    void SetValue(const std::string& name, const std::vector<std::vector<double>>& rows);

    /// A single number or flag, as its text (see `ToText`).
    template <typename T> void SetValue(const std::string& name, const T& value)
    {
        static_assert(std::is_arithmetic<T>::value, "HxTemplate::SetValue takes numbers, flags and texts");
        SetValue(name, ToText(value));
    }

    /// Expands `templateFile` with this template's values into `text`, keeping every blank and line
    /// end of the template. Answers false when the template cannot be read or expanded; `text` then
    /// holds what was produced so far (possibly nothing).
    [[nodiscard]] bool Expand(const boost::filesystem::path& templateFile, std::string& text) const;

    /// Expands `templateFile` with this template's values, keeping every blank and line end of the
    /// template, and writes the text to `outputFile` exactly as produced. Without `force`, a template
    /// that cannot be read or expanded answers false and the output file is not touched; with it, the
    /// text produced so far (possibly none) is written anyway. The output replaces the old file only
    /// once it is completely written; false when it cannot be written, forced or not, and then
    /// `failure`, when given, says why (it stays empty when the template was the cause). `durability`
    /// says whether the file must be on the disk before it replaces the old one (see `HxAtomicFile`).
    [[nodiscard]] bool ApplyTemplate(const boost::filesystem::path& templateFile,
                                     const boost::filesystem::path& outputFile, bool force,
                                     LandweaveLib::IO::Durability durability = LandweaveLib::IO::Durability::Synced,
                                     LandweaveLib::IO::HxFileFailure* failure = nullptr) const;

    /// The text of a value in a template: integers in plain decimal digits with a leading "-" when
    /// negative; doubles as "%.*g" with precision 17 ("nan" and "inf", with a leading "-" when the sign
    /// bit is set); flags "1" or "0".
    static std::string ToText(double value);
    static std::string ToText(bool value) { return value ? "1" : "0"; }
    template <typename T>
    static std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, std::string>
    ToText(T value)
    {
        return std::to_string(value);
    }
    static std::string ToText(float value) { return ToText(static_cast<double>(value)); }
    static std::string ToText(long double value) { return ToText(static_cast<double>(value)); }

private:
    explicit HxTemplate(ctemplate::TemplateDictionary* sectionDictionary);

    template <typename T> void SetList(const std::string& name, const std::vector<T>& values);
    template <typename T> void SetTable(const std::string& name, const std::vector<std::vector<T>>& rows);

    ctemplate::TemplateDictionary* m_Dictionary;
    bool m_OwnsDictionary;
    std::vector<std::unique_ptr<HxTemplate>> m_SubTemplates;
};
