/*
 * Holds the server settings behind the dialog and replaces all four together, or none of them when
 * the port text is not an integer.
 */
#include "LandweaveMFCUISDK/HxServerSettingsPresenter.h"

#include "LandweaveMFCUISDK/HxNumberValidation.h"

namespace LandweaveMFCUISDK
{

const char* const HxServerSettingsPresenter::IntegerRequired = "Please enter an integer.";

bool HxServerSettingsPresenter::Accept(const std::string& url, const std::string& port,
                                       const std::string& username, const std::string& password,
                                       std::string& message)
{
    // Parsing into a local before the first assignment leaves the old settings whole on refusal.
    int portValue = 0;
    if (!NumberValidation::ParseInteger(port, portValue))
    {
        message = IntegerRequired;
        return false;
    }
    m_Url = url;
    m_Port = portValue;
    m_Username = username;
    m_Password = password;
    return true;
}

} // namespace LandweaveMFCUISDK
