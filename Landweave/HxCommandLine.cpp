#include "HxCommandLine.h"

#include <cctype>

std::string ProjectFileFromCommandLine(const std::string& commandLine)
{
    static const char* const trimmed = " \t\r\n'\"";
    std::size_t first = 0;
    while (first < commandLine.size() && std::isspace(static_cast<unsigned char>(commandLine[first])))
        ++first;
    first = commandLine.find_first_not_of(trimmed, first);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = commandLine.find_last_not_of(trimmed);
    return commandLine.substr(first, last - first + 1);
}

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}
