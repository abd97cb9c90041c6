// The product library of the plain Landweave product: it lets the program run under its own title
// and opens every project file as it is. It has no about box or wizards of its own, so the program
// shows its built-in about box and leaves those commands out of its menus. It checks online for a
// newer release as the user chose.

#include "HxProjectInfoExports.h"

#include "LandweaveLib/HxCheckVersionOnline.h"
#include "LandweaveMFCUISDK/HxSettings.h"
#include "LandweaveMFCUISDK/HxVersionCheckDialogs.h"

#include <wx/app.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#define PROJECTINFO_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
constexpr const char* ApplicationTitle = "Landweave";
/// The version service of the product: it answers the newest release's version on its first line.
constexpr const char* DefaultVersionServiceUrl = "https://www.landweave.org/version";

/// The value of the environment variable `name`; empty when it is unset.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
} // namespace

PROJECTINFO_EXPORT bool Init()
{
    return true;
}

PROJECTINFO_EXPORT const char* GetApplicationTitle()
{
    return ApplicationTitle;
}

PROJECTINFO_EXPORT bool UpgradeProject(const LandweaveLib::File::HxFileName*)
{
    return true;
}

/// At start-up a user whose choice is "always ask" is asked first; a "no" ends here, and the choice
/// is kept when "Always use this option" was ticked. The check runs in the background and reports to
/// a creator that announces a newer release. From the menu the window is the wait box: the creator
/// closes it when the check has ended and then also tells that there is no newer release or why the
/// check failed; closing the box first ends the check.
///
/// LANDWEAVE_NO_ONLINE_VERSION_CHECK, when set and not empty, turns the check at start-up and its
/// question off (programs that start the desktop unattended, such as its tests, set it); the command
/// of the menu, which a person gives, checks all the same. LANDWEAVE_VERSION_SERVICE_URL names
/// another version service, LANDWEAVE_VERSION_SERVICE_TIMEOUT_MS another time limit of its answer in
/// milliseconds.
PROJECTINFO_EXPORT void DoOnlineVersionCheck(wxWindow* window, HxSettings* settings, bool atStartup)
{
    if (wxAppConsole::GetInstance() == nullptr)
        return;
    if (atStartup && !Environment("LANDWEAVE_NO_ONLINE_VERSION_CHECK").empty())
        return;
    auto* waitBox = dynamic_cast<HxCheckForUpdatesDlg*>(window);
    wxWindow* frame = waitBox != nullptr ? waitBox->GetParent() : window;
    if (atStartup && settings != nullptr && settings->CheckVersionOnline == HxSettings::AlwaysAsk)
    {
        HxConfirmOnlineVersionCheckDialog question(frame);
        question.ShowModal();
        settings->CheckVersionOnline = question.GetResult();
        if (question.GetAnswer() != HxSettings::DoCheck)
            return;
    }
    std::string url = Environment("LANDWEAVE_VERSION_SERVICE_URL");
    if (url.empty())
        url = DefaultVersionServiceUrl;

    auto* creator = new HxNewVersionDialogCreator;
    creator->Create();
    creator->SetSettings(settings);
    creator->SetShowNoNewerVersionAvailableMessage(!atStartup);
    creator->SetApplicationName(ApplicationTitle);
    creator->SetParentWindow(frame);
    if (waitBox != nullptr)
        creator->SetWaitBox(*waitBox);
    auto* checker = new HxCheckVersionOnline;
    checker->SetUrl(url);
    checker->SetApplicationVersion(LANDWEAVE_PRODUCT_VERSION);
    const long timeout =
        std::strtol(Environment("LANDWEAVE_VERSION_SERVICE_TIMEOUT_MS").c_str(), nullptr, 10);
    if (timeout > 0)
        checker->SetTimeouts(std::min(timeout, HxCheckVersionOnline::kDefaultConnectTimeoutMs), timeout);
    checker->SetWindowToNotify(creator);
    // The creator deletes the checker with itself, after the result, when the wait box closes or at
    // the host's shut-down.
    creator->SetCheckVersionOnline(checker);
    if (checker->Start() == 0)
    {
        HxCheckVersionOnline::HxVersionComparisonInfo failed;
        failed.m_Error = "The check cannot start a thread of its own.";
        creator->OnVersionCheckResultReceived(failed);
    }
}
