/*
 * Parses, prints and orders versions of three required numbers, an optional revision and an
 * optional suffix. Unknown marks a number that is absent, and a version is valid only when its
 * first three numbers are known. Parsing fills local parts first and changes the object only on
 * success. The comparisons treat a missing revision as 0 and ignore the original text, which is
 * kept for full display.
 */
#include "LandweaveLib/HxVersion.h"

#include <array>
#include <cctype>
#include <limits>

namespace
{
bool IsSpace(char c)
{
    // The cast matters: std::isspace is undefined for negative values other than EOF, which a
    // plain char can hold.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Trim(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

unsigned int RevisionOrZero(unsigned int revision)
{
    return revision == HxVersion::Unknown ? 0u : revision;
}
} // namespace

HxVersion::HxVersion(unsigned int major, unsigned int minor, unsigned int build)
    : m_Major(major), m_Minor(minor), m_Build(build)
{
}

HxVersion::HxVersion(unsigned int major, unsigned int minor, unsigned int build, unsigned int revision)
    : m_Major(major), m_Minor(minor), m_Build(build), m_Revision(revision)
{
}

bool HxVersion::ParseString(const std::string& text)
{
    if (text.empty())
        return false;
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;

    std::array<unsigned int, 4> parts{Unknown, Unknown, Unknown, Unknown};
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        if (pos >= text.size() || !IsDigit(text[pos]))
        {
            // Only the revision may be missing: "1.2.3-beta" stops here with the '-' already
            // skipped, leaving "beta" as the suffix.
            if (i == 3)
                break;
            return false;
        }
        unsigned long long value = 0;
        while (pos < text.size() && IsDigit(text[pos]))
        {
            value = value * 10 + static_cast<unsigned long long>(text[pos] - '0');
            // `Unknown` itself and anything above it would not be a number.
            if (value >= Unknown)
                return false;
            ++pos;
        }
        parts[i] = static_cast<unsigned int>(value);
        // Either separator is accepted after any number, so "1.2.3-4" reads 4 as the revision, not
        // as a suffix.
        if (pos < text.size() && (text[pos] == '.' || text[pos] == '-'))
            ++pos;
    }

    m_Major = parts[0];
    m_Minor = parts[1];
    m_Build = parts[2];
    m_Revision = parts[3];
    m_Suffix = Trim(text.substr(pos));
    m_Text = Trim(text);
    return true;
}

bool HxVersion::IsValid() const
{
    return m_Major != Unknown && m_Minor != Unknown && m_Build != Unknown;
}

std::string HxVersion::AsShort() const
{
    if (!IsValid())
        return "Unknown";
    return std::to_string(m_Major) + "." + std::to_string(m_Minor) + "." + std::to_string(m_Build);
}

std::string HxVersion::AsFull() const
{
    // Parsed text wins over rebuilding, which preserves its separators and leading zeros.
    if (!m_Text.empty())
        return m_Text;
    std::string full = AsShort();
    if (m_Revision != Unknown)
        full += "." + std::to_string(m_Revision);
    if (!m_Suffix.empty())
        full += "-" + m_Suffix;
    return full;
}

bool HxVersion::operator==(const HxVersion& other) const
{
    // An invalid version equals nothing, not even itself.
    if (!IsValid() || !other.IsValid())
        return false;
    return m_Major == other.m_Major && m_Minor == other.m_Minor && m_Build == other.m_Build &&
           RevisionOrZero(m_Revision) == RevisionOrZero(other.m_Revision) && m_Suffix == other.m_Suffix;
}

bool HxVersion::operator<(const HxVersion& other) const
{
    if (!IsValid())
        return false;
    // Valid versions sort before invalid ones, and two invalid ones are never less than each
    // other.
    if (!other.IsValid())
        return true;
    if (m_Major != other.m_Major)
        return m_Major < other.m_Major;
    if (m_Minor != other.m_Minor)
        return m_Minor < other.m_Minor;
    if (m_Build != other.m_Build)
        return m_Build < other.m_Build;
    // An absent revision counts as 0.
    const unsigned int revision = RevisionOrZero(m_Revision);
    const unsigned int otherRevision = RevisionOrZero(other.m_Revision);
    if (revision != otherRevision)
        return revision < otherRevision;
    // With equal numbers, a version without a suffix ranks highest: 1.2.3-beta is less than 1.2.3.
    // Two suffixes compare as plain text, so "rc10" comes before "rc2".
    if (m_Suffix.empty())
        return false;
    if (!other.m_Suffix.empty())
        return m_Suffix < other.m_Suffix;
    return true;
}

void HxVersion::DoTests() {}
