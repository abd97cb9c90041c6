/*
 * Splits sftp and http URLs into scheme, host, port and path. Parse cuts the text at the first
 * colon to pick the scheme, and both schemes share one parser for the rest, which hands the part
 * before the first slash to the authority parser. Members are stored only once the checks before
 * them have passed, so a failed parse leaves the earlier values in place.
 */
#include "LandweaveLib/HxUrl.h"

#include <limits>

HxUrl::HxUrl(std::string url)
{
    // This constructor's contract keeps no answer: callers that need it use ParseUrl.
    static_cast<void>(Parse(url));
}

bool HxUrl::ParseUrl(std::string url)
{
    return Parse(url);
}

std::string HxUrl::GetFullUrl() const
{
    return std::string();
}

int HxUrl::GetStandardPort(EScheme scheme)
{
    switch (scheme)
    {
    case ESftp:
        return 22;
    case EHttp:
        return 80;
    default:
        return 0;
    }
}

std::string HxUrl::UrlEncode(std::string text)
{
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text)
    {
        if (c == ' ')
            encoded += "%20";
        else
            encoded += c;
    }
    return encoded;
}

bool HxUrl::Parse(const std::string& url)
{
    const std::size_t colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon + 1);
    const std::string rest = colon == std::string::npos ? url : url.substr(colon + 1);
    if (scheme == "sftp:")
    {
        if (!ParseSftpHierPart(rest))
            return false;
        m_Scheme = ESftp;
        return true;
    }
    if (scheme == "http:")
    {
        if (!ParseHttpHierPart(rest))
            return false;
        m_Scheme = EHttp;
        return true;
    }
    return false;
}

bool HxUrl::ParseHttpHierPart(const std::string& hierPart)
{
    return ParseRFC2396HierPart(hierPart);
}

bool HxUrl::ParseSftpHierPart(const std::string& hierPart)
{
    return ParseRFC2396HierPart(hierPart);
}

bool HxUrl::ParseRFC2396HierPart(const std::string& hierPart)
{
    // A rest shorter than two characters compares unequal, so even an empty one is refused without
    // an exception.
    if (hierPart.compare(0, 2, "//") != 0)
        return false;
    const std::string afterSlashes = hierPart.substr(2);
    const std::size_t slash = afterSlashes.find('/');
    if (slash == std::string::npos)
        return ParseRfc3986Authority(afterSlashes);
    if (!ParseRfc3986Authority(afterSlashes.substr(0, slash)))
        return false;
    // The path keeps its leading slash.
    m_Path = afterSlashes.substr(slash);
    return true;
}

bool HxUrl::ParseRfc3986Authority(const std::string& authority)
{
    const std::size_t colon = authority.find(':');
    if (colon == std::string::npos)
    {
        m_Host = authority;
        return true;
    }
    const std::string portText = authority.substr(colon + 1);
    if (portText.empty())
        return false;
    unsigned long long port = 0;
    for (char c : portText)
    {
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + static_cast<unsigned long long>(c - '0');
        // Testing after each digit keeps the wider sum from wrapping, however long the text is.
        if (port > std::numeric_limits<unsigned int>::max())
            return false;
    }
    // Host and port are stored together, after the whole port text has proved valid.
    m_Host = authority.substr(0, colon);
    m_Port = static_cast<unsigned int>(port);
    return true;
}
