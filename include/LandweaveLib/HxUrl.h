#pragma once

#include <string>

/// An http or sftp address split into scheme, host, port and path.
class HxUrl
{
public:
    enum EScheme
    {
        ENone = 0,
        ESftp = 1,
        EHttp = 2
    };

    HxUrl() = default;
    /// Parses `url`; whether it could be parsed is not kept.
    explicit HxUrl(std::string url);

    /// Parses "http://host[:port][/path]" or the same with "sftp:". False for any other scheme and
    /// for a port that is not a decimal number; what was not parsed keeps its value.
    [[nodiscard]] bool ParseUrl(std::string url);

    EScheme GetScheme() const { return m_Scheme; }
    std::string GetHost() const { return m_Host; }
    /// The port written in the address; 0 when none has been parsed.
    unsigned int GetPort() const { return m_Port; }
    /// From the first slash after the host on, the slash included.
    std::string GetPath() const { return m_Path; }
    /// Always empty: the address is not put together again.
    std::string GetFullUrl() const;

    /// 22 for sftp, 80 for http, 0 for anything else.
    static int GetStandardPort(EScheme scheme);
    /// `text` with every space replaced by "%20"; nothing else is encoded.
    static std::string UrlEncode(std::string text);

protected:
    [[nodiscard]] bool Parse(const std::string& url);
    bool ParseHttpHierPart(const std::string& hierPart);
    bool ParseSftpHierPart(const std::string& hierPart);
    bool ParseRFC2396HierPart(const std::string& hierPart);
    bool ParseRfc3986Authority(const std::string& authority);

private:
    EScheme m_Scheme = ENone;
    std::string m_Host;
    unsigned int m_Port = 0;
    std::string m_Path;
};
