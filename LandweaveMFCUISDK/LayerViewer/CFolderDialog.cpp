/*
 * Asks for an existing folder through the shared message box handler. Each round of DoModal lets
 * OnInitialized set the start folder and shows the prompt; a folder that exists goes to
 * OnSelChanged and is stored, for another one OnValidateFailed decides whether to ask again.
 */
#include "LandweaveMFCUISDK/LayerViewer/CFolderDialog.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxPathText.h"

#include <boost/filesystem.hpp>

#include <wx/app.h>
#include <wx/utils.h>

namespace UI = LandweaveLib::UI;

CFolderDialog::CFolderDialog(wxWindow* parent)
    : m_Owner(parent), m_InitialSelection(LandweaveMFCUISDK::PathFromWx(wxGetHomeDir()))
{
}

CFolderDialog::~CFolderDialog() = default;

void CFolderDialog::OnInitialized()
{
    if (!m_InitialSelection.empty())
        m_StartFolder = m_InitialSelection;
}

int CFolderDialog::OnValidateFailed(const std::string& /*path*/)
{
    const std::string caption =
        wxTheApp != nullptr ? wxTheApp->GetAppDisplayName().utf8_string() : std::string();
    const int answer = UI::ShowMessageBox("The path entered is not valid! Continue ?", caption,
                                          UI::MB_YESNO | UI::MB_ICONQUESTION | UI::MB_DEFBUTTON2);
    return answer == UI::IDYES ? 0 : 1;
}

void CFolderDialog::OnSelChanged(const std::string& /*path*/) {}

int CFolderDialog::DoModal()
{
    UI::HxMessageBoxHandler& prompts = UI::GetMessageBoxHandler();
    for (;;)
    {
        // Cleared first, so that an OnInitialized that sets nothing gives an empty start folder
        // and not the one of the round before.
        m_StartFolder.clear();
        OnInitialized();
        std::string folder = m_StartFolder;
        if (!prompts.BrowseForFolder(m_Title, folder))
            return -1;
        if (folder.empty())
            return UI::IDCANCEL;
        // With an error code, a failed lookup counts as no folder instead of throwing.
        boost::system::error_code error;
        if (boost::filesystem::is_directory(folder, error))
        {
            OnSelChanged(folder);
            m_FolderPath = folder;
            return UI::IDOK;
        }
        // Nobody can answer again: the prompt would come back for ever.
        if (OnValidateFailed(folder) == 0 || !prompts.IsInteractive())
            return -1;
    }
}
