#include "LandweaveMFCUISDK/HxServerSettingsPresenter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace LandweaveMFCUISDK
{

const char* const HxServerSettingsPresenter::IntegerRequired = "Please enter an integer.";

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool ParseInt(const std::string& text, int& value)
{
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const std::string trimmed = text.substr(begin, end - begin);
    if (trimmed.empty() || IsBlank(trimmed[0]))
        return false;
    errno = 0;
    char* stop = nullptr;
    const long parsed = std::strtol(trimmed.c_str(), &stop, 10);
    if (stop != trimmed.c_str() + trimmed.size() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}
} // namespace

bool HxServerSettingsPresenter::Accept(const std::string& url, const std::string& port, const std::string& username,
                                       const std::string& password, std::string& message)
{
    int portValue = 0;
    if (!ParseInt(port, portValue))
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
