#pragma once

#include <memory>
#include <string>

namespace LandweaveMFCUISDK
{

/// The application profile: the user's settings of one program, by section and value name, in the
/// INI file `<folder>/<title>.ini`. The folder is `LANDWEAVE_CONFIG_DIR` when set, else
/// `$XDG_CONFIG_HOME/Landweave`, else `~/.config/Landweave`. The process has one profile object, which
/// the host creates at start-up and every part of the program writes its values into; `Flush`
/// writes the file.
///
/// Not thread-safe: used on the window thread.
class HxProfile
{
public:
    /// Reads the profile of `title` when its file exists; a file that cannot be read gives an empty
    /// profile.
    explicit HxProfile(const std::string& title);
    HxProfile(const HxProfile&) = delete;
    HxProfile& operator=(const HxProfile&) = delete;
    ~HxProfile();

    /// The folder of the profile files, from the environment as described above.
    static std::string ConfigurationFolder();

    const std::string& GetPath() const { return m_Path; }

    std::string GetString(const std::string& section, const std::string& name, const std::string& fallback) const;
    /// The value as a whole number; `fallback` when it is missing or not a number.
    int GetInt(const std::string& section, const std::string& name, int fallback) const;
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    void WriteInt(const std::string& section, const std::string& name, int value);
    /// Whether `section` exists; '/' in its name separates nested sections, as in the file.
    bool HasSection(const std::string& section) const;
    /// Whether the value `name` of `section` exists.
    bool HasEntry(const std::string& section, const std::string& name) const;
    /// Removes the value `name` of `section`; its section stays.
    void DeleteEntry(const std::string& section, const std::string& name);

    /// Writes the whole profile to its file, replacing the old file at once so that a failure keeps
    /// it; creates the folder when missing. False when the file could not be written.
    bool Flush();

private:
    struct Store;
    std::string m_Path;
    std::unique_ptr<Store> m_Store;
};

} // namespace LandweaveMFCUISDK
