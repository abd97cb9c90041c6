#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxPercentageModel.h"

#include <sigc++/signal.h>

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>

class wxPopupWindow;
class wxSlider;

/// The message number with which the percentage control tells its parent of a new value.
constexpr int HxPercentageCtrlChanged = 1324;
/// The event that stands for that message: sent to the parent, with the control as its object.
wxDECLARE_EXPORTED_EVENT(, HxEVT_PERCENTAGE_CHANGED, wxCommandEvent);

/// A small control of 56 × 29 pixels for an integer value between a minimum and a maximum: up and
/// down buttons that step the value (repeating while held), a value bar that sets the value where it
/// is pressed, and a slider button that opens a trackbar to drag the value. Every new value is told
/// to the parent (`HxEVT_PERCENTAGE_CHANGED`) and through `m_Changed`; a drag tells only the value
/// it ends with. Window thread only.
class HxPercentageCtrl : public wxWindow
{
public:
    static constexpr int Width = 56;
    static constexpr int Height = 29;

    HxPercentageCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition);
    ~HxPercentageCtrl() override;

    /// Ignores a value outside the range; otherwise stores it and tells the parent and `m_Changed`.
    /// Answers the current value.
    int SetValue(int value);
    int GetValue() const { return m_Model.GetValue(); }
    void SetRange(int minimum, int maximum, int step);
    const HxPercentageModel& GetModel() const { return m_Model; }

    /// The parts of the control, in client pixels.
    static wxRect UpButtonRect();
    static wxRect DownButtonRect();
    static wxRect SliderButtonRect();
    static wxRect BarRect();
    static wxRect TextRect();

    /// The clock of the buttons' repeat; tests put their own in.
    void SetClock(std::function<HxPercentageModel::Clock::time_point()> clock) { m_Clock = std::move(clock); }
    /// A tick of the repeat timer, as the timer gives it.
    void OnRepeatTimer();
    /// The pop-up trackbar while a drag goes on, else null.
    wxSlider* GetTrackbar() const { return m_Trackbar; }

    /// Emitted with the control after every announced value.
    sigc::signal<void, HxPercentageCtrl*> m_Changed;

private:
    void Announce();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndDrag(bool announce);

    HxPercentageModel m_Model;
    wxTimer m_Timer;
    std::function<HxPercentageModel::Clock::time_point()> m_Clock;
    bool m_PointerOnButton = false;
    wxPopupWindow* m_Popup = nullptr;
    wxSlider* m_Trackbar = nullptr;
};
