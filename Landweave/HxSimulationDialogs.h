#pragma once

#include "HxSimulationTimeRules.h"

#include <wx/dialog.h>

class wxCommandEvent;
class wxListBox;
class wxRadioButton;

/// The end-time dialog (228 "Simulation end time"): one time in the process-wide default form.
/// OK keeps it open, after an information box, while the text is no time.
class HxSimulationEndTimeDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 228,
        IDC_TIME = 1083
    };

    HxSimulationEndTimeDlg(wxWindow* parent, const boost::posix_time::ptime& time);

    const boost::posix_time::ptime& GetTime() const { return m_Presenter.GetTime(); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    HxSimulationEndTimePresenter m_Presenter;
};

/// The pauses dialog (402 "Pause settings") over a presenter that the caller keeps: the pauses
/// ascending in the default time form, which the radio group chooses, with Add, Remove and Generate.
class HxPauseDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 402,
        IDC_ADD = 1005,
        IDC_LIST = 1019,
        IDC_REMOVE = 1020,
        IDC_GENERATE = 1021,
        IDC_YEAR = 1022,
        IDC_DATE = 1023,
        IDC_DATE_TIME = 1025,
        IDC_SECONDS = 1027,
        IDC_MILLISECONDS = 1030
    };

    HxPauseDlg(wxWindow* parent, HxPausesPresenter& pauses);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    /// The buttons' handlers.
    void OnAdd(wxCommandEvent& event);
    void OnGenerate(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnFormat(wxCommandEvent& event);

private:
    void Refill();
    int CheckedPosition() const;

    HxPausesPresenter& m_Pauses;
    wxListBox* m_List;
    wxRadioButton* m_Formats[5];
};
