#pragma once

#include <string>

/// The project file that the command line names: leading white space is skipped, then blanks, tabs,
/// line ends and single and double quotes are taken off both ends; empty when it names none. There
/// are no switches.
std::string ProjectFileFromCommandLine(const std::string& commandLine);

/// The program's arguments (without the program's own name) joined by single blanks, as one command
/// line.
std::string JoinCommandLine(int argc, const char* const* argv);
