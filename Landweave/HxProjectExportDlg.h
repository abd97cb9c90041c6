#pragma once

#include "HxProjectExport.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;
class wxGrid;

namespace LandweaveMFCUISDK::Controls
{
class HxDirectoryBrowseCtrl;
class HxFileBrowseCtrl;
} // namespace LandweaveMFCUISDK::Controls

/// The export dialog (209 "Export project"): the new project file, the legends folder and a grid of
/// every external data file by section ("Model", "Scenarios", "User interface") with its block,
/// description and file name, each file a file-select cell whose "..." button asks for the new name
/// with a save dialog. "Save" ends it once the presenter accepts; "Reset" restores the
/// values it opened with. Window thread only.
class HxExternalFileNamesDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 209,
        IDC_GRID = 1040,
        IDC_RESET = 1041,
        IDC_PROJECT_FILE = 1104,
        IDC_LEGENDS_FOLDER = 1108
    };

    /// `presenter` outlives the dialog.
    HxExternalFileNamesDlg(wxWindow* parent, HxExternalFileNamesPresenter& presenter);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void OnReset(wxCommandEvent& event);
    wxGrid* GetGrid() const { return m_Grid; }

private:
    void Fill();
    /// Columns as wide as their texts, the file column with room for its buttons.
    void FitColumns();
    /// The dialog as wide as its columns need, up to nine tenths of the display, so that the file
    /// names and their buttons show without scrolling.
    void WidenToColumns();

    HxExternalFileNamesPresenter& m_Presenter;
    LandweaveMFCUISDK::Controls::HxFileBrowseCtrl* m_ProjectFile = nullptr;
    LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl* m_LegendsFolder = nullptr;
    wxGrid* m_Grid = nullptr;
    bool m_Widened = false;
};

/// The question (dialog 236) whether to overwrite a legend file that exists in the new folder:
/// "Overwrite", "Skip" or "Abort", and "Use the same answer for all subsequent files". Escape and
/// closing the window answer Abort.
class HxErrorFileAlreadyExistsDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 236,
        IDC_SAME_FOR_ALL = 1094,
        IDC_MESSAGE = 1095,
        IDC_OVERWRITE = 1114,
        IDC_SKIP = 1115
    };

    HxErrorFileAlreadyExistsDlg(wxWindow* parent, const std::string& caption,
                                const LandweaveLib::File::HxFileName& file);

    /// The answer so far: Abort until a button is pressed.
    HxProjectExport::FileExistsAnswer GetAnswer() const;

private:
    wxCheckBox* m_SameForAll = nullptr;
    int m_Answer = 2;
};
