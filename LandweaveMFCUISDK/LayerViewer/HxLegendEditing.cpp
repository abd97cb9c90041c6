#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace
{
HxLegendEditing::Editor& Installed()
{
    static HxLegendEditing::Editor editor;
    return editor;
}

/// The file that `HxMapLegend::Write` writes for `fileName`.
std::string LegendPath(const std::string& fileName)
{
    if (fileName.find_first_of("/\\:") == std::string::npos)
        return HxMapLegend::GetLegendsDir() + "/" + fileName;
    std::string path = fileName;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

/// Why a write of `path` failed when the system gave no error number.
std::string ReasonWithoutErrno(const std::string& path)
{
    boost::system::error_code error;
    const boost::filesystem::file_status status = boost::filesystem::status(path, error);
    if (boost::filesystem::exists(status) && !boost::filesystem::is_regular_file(status))
        return "it is not a regular file";
    // A file without any write permission is kept from everyone, the system's administrator too.
    if (boost::filesystem::exists(status) &&
        (status.permissions() & (boost::filesystem::owner_write | boost::filesystem::group_write |
                                 boost::filesystem::others_write)) == 0)
        return "the file is read-only";
    return "the file cannot be replaced";
}
} // namespace

HxLegendEditing::Editor HxLegendEditing::SetEditor(Editor editor)
{
    Editor previous = std::move(Installed());
    Installed() = std::move(editor);
    return previous;
}

bool HxLegendEditing::Edit(wxWindow* parent, HxMapLegend& legend,
                           std::unique_ptr<HxLegendDataProvider> provider)
{
    // A copy, so that an editor that installs another one meanwhile does not destroy itself.
    const Editor editor = Installed();
    return editor ? editor(parent, legend, std::move(provider)) : false;
}

bool HxLegendEditing::WriteEdited(HxMapLegend& legend, const std::string& fileName)
{
    errno = 0;
    if (legend.Write(fileName.c_str()))
        return true;
    // The number is taken at once: finding the path below may make calls of its own.
    const int error = errno;
    const std::string path = fileName.empty() ? fileName : LegendPath(fileName);
    const std::string reason =
        error != 0 ? std::generic_category().message(error) : ReasonWithoutErrno(path);
    LandweaveLib::UI::ShowMessageBox("Cannot write legend file '" +
                                         LandweaveLib::EscapeControlCharacters(path) + "': " + reason + ".",
                                     std::string(), LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    return false;
}

void HxLegendEditing::ReadForLayer(HxMapLegend& legend, const std::string& fileName)
{
    if (legend.Read(fileName.c_str()) || fileName.empty())
        return;
    const std::string path = LegendPath(fileName);
    boost::system::error_code error;
    const boost::filesystem::file_status status = boost::filesystem::status(path, error);
    // Nothing there (a legend that could not be created either) leaves nothing to lose or tell.
    if (!boost::filesystem::exists(status))
        return;
    std::string reason;
    if (!boost::filesystem::is_regular_file(status))
        reason = "it is not a regular file";
    else
    {
        errno = 0;
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (file != nullptr)
        {
            // Readable now: the legend was missing and has just been written with the defaults.
            std::fclose(file);
            return;
        }
        reason = errno != 0 ? std::generic_category().message(errno) : "it cannot be opened";
    }
    LandweaveLib::UI::ShowMessageBox(
        "Cannot read legend file '" + LandweaveLib::EscapeControlCharacters(path) + "': " + reason +
            ".\nThe map is shown with the default legend.",
        std::string(), LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}
