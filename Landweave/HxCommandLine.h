#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/// The project file that the command line names: leading white space is skipped, then blanks, tabs,
/// line ends and single and double quotes are taken off both ends; empty when it names none. There
/// are no switches.
std::string ProjectFileFromCommandLine(const std::string& commandLine);

/// The program's arguments (without the program's own name) joined by single blanks, as one command
/// line.
std::string JoinCommandLine(int argc, const char* const* argv);

/// The program's arguments as the bytes they are (`given`, as the program's start received them)
/// less the options that the toolkit took for itself. The toolkit was handed the arguments for which
/// `handed(i)` answers true and kept `kept` of them, in order; `same(i, k)` tells whether given
/// argument `i` reads as the toolkit's kept argument `k`. An argument never handed stays. The toolkit's
/// own texts of the arguments are no name to open: a name that is not UTF-8 is dropped or misread there.
std::vector<std::string> ArgumentsLeftByToolkit(const std::vector<std::string>& given,
                                                const std::function<bool(std::size_t)>& handed,
                                                std::size_t kept,
                                                const std::function<bool(std::size_t, std::size_t)>& same);
