#include "HxAboutBoxTexts.h"

namespace HxHostTexts
{
namespace
{
const std::string Product = "LANDWEAVE\u00AE";
}

std::string AboutVersionLine()
{
    return Product + " version " + Version + ". Developed by the Landweave project team.";
}

std::string AboutBanner()
{
    return Product + "\n\nDynamic Land Use Planning\n\n__Simulation Tool__";
}

std::string AboutLongText()
{
    return Product + " is an environment for spatially explicit simulation models on raster maps: it runs the "
                     "models of a project through time and shows their maps and results.\n\n"
                     "This program is provided as it is, without any warranty.";
}

std::vector<std::string> LegalNoticeLines()
{
    return {Product + " version " + Version + "\n",
            "Copyright (C) the Landweave project team. All rights reserved.\n",
            "This program is provided as it is, without any warranty.\n"};
}

std::string AssociationQuestion(const std::string& title, const std::string& fallbackTitle)
{
    return "Landweave project files (*.weaveproj) are not associated with this version of " +
           (title.empty() ? fallbackTitle : title) +
           ".\nWould you like to associate these files, such that you can open them by double clicking?";
}
} // namespace HxHostTexts
