#pragma once

#include <string>

/// A version number of the form major.minor.build[.revision][suffix], as programs of the system
/// state their own version and as the version service answers it. A part that is absent holds
/// `Unknown`; a version is valid when major, minor and build are present.
struct HxVersion
{
    static constexpr unsigned int Unknown = static_cast<unsigned int>(-1);

    unsigned int m_Major = Unknown;
    unsigned int m_Minor = Unknown;
    unsigned int m_Build = Unknown;
    unsigned int m_Revision = Unknown;
    /// The text after the numbers (such as "beta"), trimmed of white space.
    std::string m_Suffix;
    /// The whole text the version was parsed from, trimmed; empty for a version made from numbers.
    std::string m_Text;

    HxVersion() = default;
    HxVersion(unsigned int major, unsigned int minor, unsigned int build);
    HxVersion(unsigned int major, unsigned int minor, unsigned int build, unsigned int revision);

    /// Reads "1.2.3", "1.2.3.4", "1.2.3-beta", "1.2.3.4 rc" and the like (numbers separated by "."
    /// or "-", leading white space skipped). False, leaving the version unchanged, for a text with
    /// fewer than three numbers or a number too large for a part.
    [[nodiscard]] bool ParseString(const std::string& text);

    bool IsValid() const;
    /// "major.minor.build", or "Unknown" for a version that is not valid.
    std::string AsShort() const;
    /// The text parsed from; else the short form with the revision and "-suffix" where present.
    std::string AsFull() const;

    /// Equal numbers (an absent revision equals 0) and equal suffixes; never for an invalid version.
    bool operator==(const HxVersion& other) const;
    bool operator!=(const HxVersion& other) const { return !(*this == other); }
    /// Numbers first; then a version with a suffix comes before the same one without, and suffixes
    /// compare byte-wise. An invalid version is less than none, and every valid one is less than it.
    bool operator<(const HxVersion& other) const;
    bool operator<=(const HxVersion& other) const { return !(other < *this); }
    bool operator>(const HxVersion& other) const { return other < *this; }
    bool operator>=(const HxVersion& other) const { return !(*this < other); }

private:
    static void DoTests();
};
