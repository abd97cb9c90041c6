#pragma once

#include "HxExcelSettingsPresenter.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <wx/dialog.h>

class wxButton;
class wxGrid;
class wxListBox;

/// The workbook output's settings (dialog 213): a grid of the blocks with text output and their
/// sheet names, the write moments, and the buttons that end it with the presenter's action. The
/// choices and checks are the presenter's.
class HxLinkToExcelSettingsDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 213,
        IDC_MOMENTS = 1045,
        IDC_ADD = 1046,
        IDC_GENERATE = 1047,
        IDC_DELETE = 1048,
        IDC_RESET = 1049,
        IDC_GRID = 1058,
        IDC_OPEN_WORKBOOK = 1066
    };

    /// Shown in place of the grid when the model has no block with text output; the start button
    /// is then disabled.
    static constexpr const char* NoBlocksText = "The model publishes no blocks with text output.";

    /// The time dialogs are limited to `start` and `end` with `current` as the current time.
    HxLinkToExcelSettingsDlg(wxWindow* parent, HxExcelSettingsPresenter& presenter,
                             const boost::posix_time::ptime& start, const boost::posix_time::ptime& end,
                             const boost::posix_time::ptime& current);

    wxGrid* GetGrid() const { return m_Grid; }

    /// The buttons' handlers.
    void OnOk(wxCommandEvent& event);
    void OnOpenWorkbook(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnGenerate(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);

private:
    void Refill();

    HxExcelSettingsPresenter& m_Presenter;
    boost::posix_time::ptime m_Start;
    boost::posix_time::ptime m_End;
    boost::posix_time::ptime m_Current;
    wxGrid* m_Grid;
    wxListBox* m_List;
};
