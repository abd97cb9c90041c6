#pragma once

#include <string>
#include <vector>

/// The texts of the built-in about box and of the start-up banner, and the association question.
namespace HxHostTexts
{
constexpr const char* Version = "0.0.0-new_framework";

/// "About " and the application's title.
std::string AboutCaption(const std::string& title);
/// "LANDWEAVE® version 0.0.0-new_framework" and the sentence naming the developer.
std::string AboutVersionLine();
/// The product name, an empty line, "Dynamic Land Use Planning", an empty line and
/// "Simulation Tool" framed by underscores.
std::string AboutBanner();
/// The long text of the about box.
std::string AboutLongText();
/// The legal notice lines with the product name and version, as written to the debugger output.
std::vector<std::string> LegalNoticeLines();

/// The association question for the application `title`; an empty title stands for `fallbackTitle`
/// (the program's string 1).
std::string AssociationQuestion(const std::string& title, const std::string& fallbackTitle);
} // namespace HxHostTexts
