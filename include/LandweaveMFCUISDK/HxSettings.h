#pragma once

#include "LandweaveLib/HxFileName.h"

#include <string>

namespace LandweaveMFCUISDK
{
class HxProfile;
}

/// The per-user choices that the host keeps for the whole run and hands to the model user interface
/// and the product library: the data server, the map-comparison program and the online version
/// check. Loaded from the application profile at start-up and saved at exit; the password is kept
/// in memory only.
class HxSettings
{
public:
    enum ECheckOnline : int
    {
        DoCheck = 0,
        NoCheck = 1,
        AlwaysAsk = 2
    };

    class DataServer
    {
    public:
        std::string GetUrl() const { return m_Url; }
        void SetUrl(const std::string& url) { m_Url = url; }
        std::string GetUsername() const { return m_Username; }
        void SetUsername(const std::string& username) { m_Username = username; }
        std::string GetPassword() const { return m_Password; }
        void SetPassword(const std::string& password) { m_Password = password; }
        int GetPort() const { return m_Port; }
        void SetPort(int port) { m_Port = port; }

    private:
        std::string m_Url;
        std::string m_Username;
        std::string m_Password;
        int m_Port = 80;
    };

    static constexpr const char* DefaultProgramsDirectory = "/opt";
    static constexpr const char* DefaultXvcDownloadUrl = "https://www.landweave.org/vergleon/download";

    /// The text of `value` in the profile; a value outside the enumeration gives "DoCheck".
    static std::string CheckOnlineText(ECheckOnline value);
    /// The value whose text is exactly `text` (case-sensitive); false when none is.
    static bool CheckOnlineFromText(const std::string& text, ECheckOnline& value);

    /// Reads section "Settings" of `profile`, the process's one profile object.
    void Load(const LandweaveMFCUISDK::HxProfile& profile);
    /// Writes section "Settings" into `profile` and writes the profile's file; false when the file
    /// could not be written (the old file is then kept), with the reason in `reason` when given.
    [[nodiscard]] bool Save(LandweaveMFCUISDK::HxProfile& profile, std::string* reason = nullptr) const;

    DataServer m_DataServer;
    /// A file for the map-comparison program to open; not stored.
    LandweaveLib::File::HxFileName XvcStartFile;
    /// Where the map-comparison program is.
    LandweaveLib::File::HxFileName XvcExePath;
    /// The folder that programs are installed under.
    std::string ProgramsDirectory = DefaultProgramsDirectory;
    /// The page from which the map-comparison program can be downloaded.
    std::string XvcDownloadUrl = DefaultXvcDownloadUrl;
    /// Ask until the first `Load` has read the user's choice.
    ECheckOnline CheckVersionOnline = AlwaysAsk;
    /// Not stored, and read by no part of the system.
    int m_Unused = 0;
};
