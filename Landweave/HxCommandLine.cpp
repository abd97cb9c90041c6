/*
 * Turns the arguments into one line, takes a project file name out of such a line, and filters the
 * given arguments by what the toolkit kept.
 */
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
    // A kept character exists at or after first, so last cannot lie before it and the length is at
    // least 1.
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

std::vector<std::string> ArgumentsLeftByToolkit(const std::vector<std::string>& given,
                                                const std::function<bool(std::size_t)>& handed,
                                                std::size_t kept,
                                                const std::function<bool(std::size_t, std::size_t)>& same)
{
    // The toolkit only takes arguments out: the ones it kept follow each other in the given order.
    std::vector<std::string> left;
    std::size_t next = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
    {
        if (!handed(i))
            left.push_back(given[i]);
        else if (next < kept && same(i, next))
        {
            // With a, -x, b given and handed and a, b kept, -x does not match b and is dropped,
            // and next stays at b for the following argument.
            left.push_back(given[i]);
            ++next;
        }
    }
    return left;
}
