#pragma once

#include <functional>
#include <string>

class HxLandweaveHost;

/// The program preferences as the preferences dialog shows them.
struct HxPreferences
{
    /// 0 "Do nothing", 1 "Automatically associate", 2 "Ask me what to do".
    int associationChoice = 2;
    bool validate = false;
    bool checkVersion = true;
    std::string cacheFolder;
    /// Whether the version-check box is offered: only when the product library can check.
    bool showVersionCheck = true;
};

namespace HxPreferencesStore
{
/// The text shown when "Automatically associate" was confirmed and the association could not be
/// written.
constexpr const char* RegistrationFailedText =
    "Landweave project files (*.weaveproj) could not be associated with this program.";

/// The preferences as the profile, the settings and the product library of `host` hold them.
HxPreferences Read(HxLandweaveHost& host);

/// Stores confirmed preferences: the association choice (choice 1 registers the association at
/// once; `showMessage` is called once with `RegistrationFailedText` when that fails), project
/// validation (which may switch itself off with a message), the version-check choice into the
/// settings, which are saved to the profile (a profile that cannot be written is told through
/// `showMessage` with its reason), and the raster cache folder.
void Store(HxLandweaveHost& host, const HxPreferences& preferences,
           const std::function<void(const std::string&)>& showMessage);
} // namespace HxPreferencesStore
