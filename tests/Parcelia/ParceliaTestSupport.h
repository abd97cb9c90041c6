#pragma once

#include "ParceliaError.h"
#include "ParceliaInputSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ParceliaTest
{

/// The folder of the templates the build installs beside the program.
std::filesystem::path TemplateFolder();
/// The allocation program as built.
std::filesystem::path ProgramPath();

/// The code of a `ParceliaError` thrown by `call` and its message; fails the test when nothing or
/// something else is thrown.
struct Failure
{
    int code = -1;
    std::string message;
};
Failure CatchFailure(const std::function<void()>& call);

/// A small consistent input set: 12 x 10 cells, 3 land systems, 2 services, 2 factor maps, 4 years.
ParceliaProgram::Testing::InputSet SmallInputs();

/// The codes of a result map ("cov_all.<k>.asc") in `folder`.
std::vector<std::int32_t> ReadCodes(const std::filesystem::path& file);

/// `text` with the line that starts with `key` and a blank replaced by `line` (removed when empty).
std::string ReplaceLine(const std::string& text, const std::string& key, const std::string& line);

std::string ReadFile(const std::filesystem::path& file);
/// The names in `folder`, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);
void WriteFile(const std::filesystem::path& file, const std::string& text);

} // namespace ParceliaTest
