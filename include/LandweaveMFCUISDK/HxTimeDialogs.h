#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxTimePresenters.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxCommandEvent;

/// The dialog that asks for a free date and time (103), in the date-time library's stream form
/// ("2010-Jan-01 12:30:00"); shown by `AskForTime`.
class HxEditTimeDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 103;
    static constexpr int IDC_TIME = 5045;

    /// Starts at `time`, or at the current local time for not-a-date-time and the infinities.
    HxEditTimeDlg(wxWindow* parent, const boost::posix_time::ptime& time);

    const boost::posix_time::ptime& GetTime() const { return m_Presenter.GetTime(); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    LandweaveMFCUISDK::HxEditTimePresenter m_Presenter;
};

/// Modal dialogs that enter simulation times. Times are shown and read in the process-wide default
/// time form; every refused entry is reported in a message box and keeps the dialog open. Window
/// thread only.
namespace LandweaveMFCUISDK::Dialogs
{

/// Asks for one time within the simulation period (8250), for pauses and output times.
class HxSetTimeDlg : public MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8250;
    static constexpr int IDC_START = 8202;
    static constexpr int IDC_END = 8203;
    static constexpr int IDC_CURRENT = 8204;
    static constexpr int IDC_TIME = 8211;

    explicit HxSetTimeDlg(wxWindow* parent);
    /// With both limits and the current time.
    HxSetTimeDlg(const boost::posix_time::ptime& first, const boost::posix_time::ptime& last,
                 const boost::posix_time::ptime& current, wxWindow* parent);

    /// The caption; "Set time" until the caller sets another.
    std::string Caption = "Set time";

    void SetStartTime(const boost::posix_time::ptime& time) { m_Presenter.SetStartTime(time); }
    void SetEndTime(const boost::posix_time::ptime& time) { m_Presenter.SetEndTime(time); }
    void SetCurrentTime(const boost::posix_time::ptime& time) { m_Presenter.SetCurrentTime(time); }
    /// The entered time; not-a-date-time when it does not read.
    boost::posix_time::ptime GetTime() const { return m_Presenter.GetTime(); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void Build();

    HxSetTimePresenter m_Presenter;
};

/// Generates a regular series of times (405). Every such dialog opens on the unit chosen last.
class HxGenerateTimesDlg : public MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 405;
    static constexpr int IDC_INTERVAL_START = 1024;
    static constexpr int IDC_INTERVAL_END = 1029;
    static constexpr int IDC_STEP = 1031;
    static constexpr int IDC_UNIT = 1032;
    static constexpr int IDC_START = 1054;
    static constexpr int IDC_END = 1055;
    static constexpr int IDC_CURRENT = 1056;

    explicit HxGenerateTimesDlg(wxWindow* parent);
    HxGenerateTimesDlg(const boost::posix_time::ptime& first, const boost::posix_time::ptime& last,
                       const boost::posix_time::ptime& current, wxWindow* parent);

    /// The caption; "Generate times" until the caller sets another.
    std::string Caption = "Generate times";

    void SetStartTime(const boost::posix_time::ptime& time) { m_Presenter.SetStartTime(time); }
    void SetEndTime(const boost::posix_time::ptime& time) { m_Presenter.SetEndTime(time); }
    void SetCurrentTime(const boost::posix_time::ptime& time) { m_Presenter.SetCurrentTime(time); }
    /// The generated times, valid after OK.
    const std::vector<boost::posix_time::ptime>& GetTimes() const { return m_Presenter.GetTimes(); }
    /// The state the dialog shows; the moments editor fills it from the host.
    HxGenerateTimesPresenter& Presenter() { return m_Presenter; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void Build();

    HxGenerateTimesPresenter m_Presenter;
};

/// Asks for one moment (8011), shown in a time form of its own and read in the default form.
class HxAddMomentDlg : public MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8011;
    static constexpr int IDC_TIME = 8211;

    explicit HxAddMomentDlg(wxWindow* parent);

    /// The caption; "Set time" until the caller sets another.
    std::string Caption = "Set time";

    void SetTime(const boost::posix_time::ptime& time) { m_Presenter.SetTime(time); }
    void SetDateFormat(LandweaveLib::TimeUtil::ETimeFormat format) { m_Presenter.format = format; }
    boost::posix_time::ptime GetTime() const { return m_Presenter.GetTime(); }
    HxAddMomentPresenter& Presenter() { return m_Presenter; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    HxAddMomentPresenter m_Presenter;
};

/// Edits a list of moments (8010): add one, generate a series, delete the selected ones, reset.
class HxEditMomentsDlg : public MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8010;
    static constexpr int IDC_LIST = 8206;
    static constexpr int IDC_ADD = 8207;
    static constexpr int IDC_GENERATE = 8208;
    static constexpr int IDC_DELETE = 8209;
    static constexpr int IDC_RESET = 8210;

    explicit HxEditMomentsDlg(wxWindow* parent);

    void SetMoments(const std::vector<boost::posix_time::ptime>& moments) { m_Presenter.SetMoments(moments); }
    /// After OK the edited moments, ascending and without duplicates; else those handed in.
    const std::vector<boost::posix_time::ptime>& GetMoments() const { return m_Presenter.GetMoments(); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void OnAdd(wxCommandEvent& event);
    void OnGenerate(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void Refill();

    HxEditMomentsPresenter m_Presenter;
};

/// Shows `HxEditTimeDlg` without a parent, starting at `time` (or at the current local time for
/// not-a-date-time and the infinities). On OK stores the entered time in `time` and answers true; on
/// Cancel leaves it and answers false.
bool AskForTime(boost::posix_time::ptime& time);

} // namespace LandweaveMFCUISDK::Dialogs
