/*
 * Composes the about box, banner, legal notice and file association texts around one product name
 * and version. The caption and the version line come from a presenter filled anew for each call;
 * the other texts are joined here.
 */
#include "HxAboutBoxTexts.h"

#include "LandweaveMFCUISDK/HxStandardDialogsPresenter.h"

namespace HxHostTexts
{
namespace
{
// Built during static initialisation, so the functions that use it must not be called from
// initialisers of other source files.
const std::string Product = "LANDWEAVE\u00AE";
}

namespace
{
/// The about box of the model user interfaces composes the caption and the version line alike.
LandweaveMFCUISDK::HxAboutBoxPresenter Presenter(const std::string& applicationName)
{
    LandweaveMFCUISDK::HxAboutBoxPresenter presenter;
    presenter.SetApplicationName(applicationName);
    presenter.SetVersion(Version);
    return presenter;
}
} // namespace

std::string AboutCaption(const std::string& title)
{
    return Presenter(title).GetCaption();
}

std::string AboutVersionLine()
{
    return Presenter(Product).GetVersionLine() + ". Developed by the Landweave project team.";
}

std::string AboutBanner()
{
    return Product + "\n\nDynamic Land Use Planning\n\n__Simulation Tool__";
}

std::string AboutLongText()
{
    return Product +
           " is an environment for spatially explicit simulation models on raster maps: it runs the "
           "models of a project through time and shows their maps and results.\n\n"
           "This program is provided as it is, without any warranty.";
}

std::vector<std::string> LegalNoticeLines()
{
    // Each line brings its own line break, so a caller can write them out one after another.
    return {Product + " version " + Version + "\n",
            "Copyright (C) the Landweave project team. All rights reserved.\n",
            "This program is provided as it is, without any warranty.\n"};
}

std::string AssociationQuestion(const std::string& title, const std::string& fallbackTitle)
{
    // The choice of title needs its parentheses, because + binds tighter than ?:.
    return "Landweave project files (*.weaveproj) are not associated with this version of " +
           (title.empty() ? fallbackTitle : title) +
           ".\nWould you like to associate these files, such that you can open them by double clicking?";
}
} // namespace HxHostTexts
