#pragma once

#include <string>

namespace LandweaveMFCUISDK
{

/// What the server settings dialog edits: data-server URL, port, user name and password. The view
/// shows the values and hands the entered texts back with `Accept`, which refuses a port that is no
/// whole number.
class HxServerSettingsPresenter
{
public:
    /// The message with which a non-numeric port is refused.
    static const char* const IntegerRequired;

    std::string GetUrl() const { return m_Url; }
    void SetUrl(const std::string& url) { m_Url = url; }
    std::string GetUsername() const { return m_Username; }
    void SetUsername(const std::string& username) { m_Username = username; }
    std::string GetPassword() const { return m_Password; }
    void SetPassword(const std::string& password) { m_Password = password; }
    int GetPort() const { return m_Port; }
    void SetPort(int port) { m_Port = port; }
    /// The port as the view shows it.
    std::string GetPortText() const { return std::to_string(m_Port); }

    /// Takes the entered values. When `port` is not a whole number in the range of `int` (blanks
    /// around it allowed), nothing is taken, `message` gets `IntegerRequired` and the answer is false.
    bool Accept(const std::string& url, const std::string& port, const std::string& username,
                const std::string& password, std::string& message);

private:
    std::string m_Url;
    std::string m_Username;
    std::string m_Password;
    int m_Port = 80;
};

} // namespace LandweaveMFCUISDK
