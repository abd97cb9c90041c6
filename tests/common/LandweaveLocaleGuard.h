#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace LandweaveTest
{

/// A decimal comma and '.' grouping digits in threes, as a German locale has them.
struct CommaNumpunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

/// The classic locale with `CommaNumpunct`: streams imbued with it write 1.234,5.
inline std::locale CommaLocale()
{
    return std::locale(std::locale::classic(), new CommaNumpunct);
}

/// Puts the process into a decimal-comma locale while it lives and restores the previous one:
/// the global C++ locale becomes `cxx` (by default `CommaLocale()`), and the C library's numeric
/// category (printf, scanf, strtod) becomes "de_DE.UTF-8", which scripts/test installs. Where that
/// locale is missing the C category stays; `CHasDecimalComma` tells tests that need it.
class LocaleGuard
{
public:
    explicit LocaleGuard(const std::locale& cxx = CommaLocale()) : m_PreviousCxx(std::locale::global(cxx))
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_PreviousC = current != nullptr ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_NUMERIC, name) != nullptr)
                break;
    }
    ~LocaleGuard()
    {
        std::locale::global(m_PreviousCxx);
        std::setlocale(LC_NUMERIC, m_PreviousC.c_str());
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    /// Whether the C library now writes numbers with a decimal comma.
    static bool CHasDecimalComma() { return std::localeconv()->decimal_point[0] == ','; }

private:
    std::locale m_PreviousCxx;
    std::string m_PreviousC;
};

} // namespace LandweaveTest
