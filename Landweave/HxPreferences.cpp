/*
 * Carries the preferences between the host and a plain HxPreferences value. Read gathers them;
 * Store writes them back step by step and reports a failure through showMessage without stopping.
 */
#include "HxPreferences.h"

#include "HxLandweaveHost.h"
#include "HxProjectInfoLibrary.h"

namespace HxPreferencesStore
{
HxPreferences Read(HxLandweaveHost& host)
{
    HxPreferences preferences;
    preferences.associationChoice = host.GetAssociationChoice();
    preferences.validate = host.IsProjectValidationEnabled();
    // Any value but NoCheck reads as true, and Store writes true back as DoCheck.
    preferences.checkVersion = host.GetSettings().CheckVersionOnline != HxSettings::NoCheck;
    preferences.cacheFolder = host.GetRasterMapCacheDirectory().string();
    const HxProjectInfoLibrary* library = host.GetProjectInfo();
    preferences.showVersionCheck = library != nullptr && library->HasDoOnlineVersionCheck();
    return preferences;
}

void Store(HxLandweaveHost& host, const HxPreferences& preferences,
           const std::function<void(const std::string&)>& showMessage)
{
    // The association is attempted only for choice 1, and even when showMessage is empty.
    host.SetAssociationChoice(preferences.associationChoice);
    // The user asked for the association: a failure must not pass for success.
    if (preferences.associationChoice == 1 && !host.AssociateThisProgram() && showMessage)
        showMessage(RegistrationFailedText);
    host.EnableProjectValidation(preferences.validate);
    HxSettings& settings = host.GetSettings();
    settings.CheckVersionOnline = preferences.checkVersion ? HxSettings::DoCheck : HxSettings::NoCheck;
    std::string reason;
    // Without a profile the changed settings stay in memory and no message appears.
    if (LandweaveMFCUISDK::HxProfile* profile = host.GetProfile())
        if (!settings.Save(*profile, &reason) && showMessage)
            showMessage("Cannot save the settings: " + reason + ".");
    // Reached even when saving failed.
    host.SetRasterMapCacheDirectory(preferences.cacheFolder);
}
} // namespace HxPreferencesStore
