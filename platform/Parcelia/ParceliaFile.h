#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ParceliaProgram
{

/// A file written under a new name beside its final name and renamed over that name at `Commit`,
/// so that no reader ever sees half a file and nothing planted in the folder is written through:
/// the temporary file is created new (it must not exist, a link there is not followed) under a name
/// drawn at random when it is made, ".<name>.<eight letters or digits>.tmp", and the rename takes
/// the place of whatever lies at the final name, a link included. The temporary file is removed
/// when the object goes without a `Commit`. Failures end the run with `OutputError`, "Cannot write
/// '<name>': <reason>.". One thread uses an object.
class ReplacementFile
{
public:
    explicit ReplacementFile(const std::filesystem::path& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void Write(std::string_view bytes);
    void Commit();

    /// The name of the temporary file.
    const std::filesystem::path& TemporaryPath() const { return m_Temp; }

private:
    [[noreturn]] void Fail() const;

    std::filesystem::path m_Path;
    std::filesystem::path m_Temp;
    int m_File = -1;
};

/// How many times a new temporary name is drawn when the one before is taken.
constexpr int TemporaryNameAttempts = 100;

/// Whether `name` (without folder) is the name that `ReplacementFile` gives a temporary file for a
/// file named `target`.
bool IsTemporaryName(const std::string& name, const std::string& target);

/// Removes the temporary files that writes of the maps "cov_all.<number>.asc" in `folder` left
/// when the program was ended before their rename: regular files named as `ReplacementFile` names
/// them, never a link or a folder of such a name. Two runs in one folder would write the same maps
/// and are not supported (the system that starts the program holds the folder for one run), so no
/// such file can still be in writing when a run begins. Answers how many were removed; a file that
/// cannot be removed is left, since it does no harm.
std::size_t RemoveLeftoverMapTemporaries(const std::filesystem::path& folder);

} // namespace ParceliaProgram
