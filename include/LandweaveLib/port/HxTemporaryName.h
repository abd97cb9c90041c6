#pragma once

// The names of the temporary files that a file is written to before it is renamed over its own
// name: ".<name>.<suffix>.tmp" beside it, the suffix eight letters or digits drawn afresh for every
// name. Header-only, so that programs that link nothing of the library (the allocation program)
// name their temporary files, and recognise the ones left behind, as the library does.

#include <cerrno>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include <sys/random.h>

namespace LandweaveLib::IO
{

/// The length of a temporary name's suffix, the characters it is made of and what follows it.
inline constexpr std::size_t TemporarySuffixLength = 8;
inline constexpr char TemporarySuffixCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr char TemporaryEnding[] = ".tmp";

/// A suffix that no one can name before it is drawn: every one comes fresh from the system's source
/// of unpredictable numbers, so that neither an earlier name nor the process tells the next.
inline std::string RandomTemporarySuffix()
{
    unsigned char bytes[TemporarySuffixLength];
    std::size_t filled = 0;
    while (filled < sizeof bytes)
    {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // Without the system call the library's device still draws from the system's source.
            std::random_device device;
            for (; filled < sizeof bytes; ++filled)
                bytes[filled] = static_cast<unsigned char>(device());
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    std::string suffix;
    for (const unsigned char byte : bytes)
        suffix += TemporarySuffixCharacters[byte % (sizeof TemporarySuffixCharacters - 1)];
    return suffix;
}

/// A new temporary name (without folder) for the file named `name`, ".<name>.<suffix>.tmp".
inline std::string TemporaryName(std::string_view name)
{
    std::string temporary = ".";
    temporary.append(name);
    return temporary + "." + RandomTemporarySuffix() + TemporaryEnding;
}

/// Whether `name` (without folder) is a name that `TemporaryName` gives for the file named `target`;
/// never for an empty `target`.
inline bool IsTemporaryName(std::string_view name, std::string_view target)
{
    const std::string_view ending = TemporaryEnding;
    const std::size_t prefix = 1 + target.size() + 1;
    if (target.empty() || name.size() != prefix + TemporarySuffixLength + ending.size() || name[0] != '.' ||
        name.substr(1, target.size()) != target || name[prefix - 1] != '.' ||
        name.substr(prefix + TemporarySuffixLength) != ending)
        return false;
    return name.substr(prefix, TemporarySuffixLength).find_first_not_of(TemporarySuffixCharacters) ==
           std::string_view::npos;
}

} // namespace LandweaveLib::IO
