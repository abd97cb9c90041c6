/*
 * Copies the settings between members and the "Settings" section of a profile. Load supplies a
 * default for each missing key, and Save writes the same keys back, so a key renamed in one must
 * be renamed in the other. The data server's password is neither read nor written here.
 */
#include "LandweaveMFCUISDK/HxSettings.h"

#include "LandweaveMFCUISDK/HxProfile.h"

namespace
{
const char* const Section = "Settings";

struct CheckOnlineRow
{
    HxSettings::ECheckOnline value;
    const char* text;
};

// These words are what the profile stores: changing one makes existing entries unreadable, and
// Load then falls back to AlwaysAsk. The first row also serves CheckOnlineText for a value found
// in no row.
const CheckOnlineRow CheckOnlineTable[] = {
    {HxSettings::DoCheck, "DoCheck"},
    {HxSettings::NoCheck, "NoCheck"},
    {HxSettings::AlwaysAsk, "AlwaysAsk"},
};
} // namespace

std::string HxSettings::CheckOnlineText(ECheckOnline value)
{
    for (const CheckOnlineRow& row : CheckOnlineTable)
        if (row.value == value)
            return row.text;
    return CheckOnlineTable[0].text;
}

// The match is exact and case-sensitive, and value stays untouched on failure: "nocheck" returns
// false.
bool HxSettings::CheckOnlineFromText(const std::string& text, ECheckOnline& value)
{
    for (const CheckOnlineRow& row : CheckOnlineTable)
        if (text == row.text)
        {
            value = row.value;
            return true;
        }
    return false;
}

void HxSettings::Load(const LandweaveMFCUISDK::HxProfile& profile)
{
    m_DataServer.SetUrl(profile.GetString(Section, "DataServer.Url", ""));
    m_DataServer.SetUsername(profile.GetString(Section, "DataServer.Username", ""));
    m_DataServer.SetPort(profile.GetInt(Section, "DataServer.Port", 80));
    const std::string exePath = profile.GetString(Section, "XvcExePath", "");
    XvcExePath = exePath.empty() ? LandweaveLib::File::HxFileName() : LandweaveLib::File::HxFileName(exePath);
    ProgramsDirectory = profile.GetString(Section, "ProgramsDirectory", DefaultProgramsDirectory);
    XvcDownloadUrl = profile.GetString(Section, "XvcDownloadUrl", DefaultXvcDownloadUrl);
    // A missing key yields "", which matches no row and so also ends in AlwaysAsk.
    if (!CheckOnlineFromText(profile.GetString(Section, "CheckVersionOnline", ""), CheckVersionOnline))
        CheckVersionOnline = AlwaysAsk;
}

bool HxSettings::Save(LandweaveMFCUISDK::HxProfile& profile, std::string* reason) const
{
    profile.WriteString(Section, "DataServer.Url", m_DataServer.GetUrl());
    profile.WriteString(Section, "DataServer.Username", m_DataServer.GetUsername());
    profile.WriteInt(Section, "DataServer.Port", m_DataServer.GetPort());
    profile.WriteString(Section, "XvcExePath", XvcExePath.GetString());
    profile.WriteString(Section, "ProgramsDirectory", ProgramsDirectory);
    profile.WriteString(Section, "XvcDownloadUrl", XvcDownloadUrl);
    profile.WriteString(Section, "CheckVersionOnline", CheckOnlineText(CheckVersionOnline));
    return profile.Flush(reason);
}
