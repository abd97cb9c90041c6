#pragma once

#include "HxAnimationSettingsPresenter.h"
#include "HxXvcLogMapVisitor.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <set>
#include <string>
#include <vector>

/// The choices of the map log's settings dialog without the window: the action, which buttons
/// take input, the checks of the three action buttons with their messages and storing into the
/// settings the caller keeps. Window thread only.
class HxLogSettingsPresenter
{
public:
    using MapItem = HxAnimationSettingsPresenter::MapItem;

    enum Action : int
    {
        LoggingOff = 0,
        LoggingOn = 1
    };

    /// The action buttons.
    enum Button : int
    {
        TurnOn,
        TurnOff,
        Save
    };

    /// The control that takes the focus after a refused button.
    enum Focus : int
    {
        NoFocus,
        LogFileFocus,
        SimulationNameFocus
    };

    /// What the dialog's controls hold when a button is pressed.
    struct Input
    {
        std::string logFile;
        std::string simulationName;
        int timeFormat = 1;
        bool turnOffAfterLastMoment = true;
        std::vector<MapItem> ticked;
    };

    /// `settings` must outlive the presenter; `logging` tells whether logging is on.
    HxLogSettingsPresenter(HxXvcLogMapVisitor::Settings& settings, bool logging);

    int GetAction() const { return m_Action; }
    bool IsTurnOnEnabled() const { return !m_Logging; }
    bool IsTurnOffEnabled() const { return m_Logging; }
    bool IsSaveEnabled() const { return m_Logging; }
    /// Whether the item is ticked when the dialog opens.
    bool IsTicked(const MapItem& item) const;

    std::set<boost::posix_time::ptime>& Moments() { return m_Moments; }
    const std::set<boost::posix_time::ptime>& Moments() const { return m_Moments; }
    /// The moments as the settings held them when the dialog opened.
    void ResetMoments();

    /// A button: "Turn logging off" stores with the action 0; the others check first and store
    /// when the checks let the dialog end. True when the dialog ends; otherwise `focus` names the
    /// control that takes the focus.
    bool Press(Button button, const Input& input, Focus& focus);

private:
    /// The checks in their order; false keeps the dialog open.
    bool Check(const Input& input, Focus& focus);
    void Store(const Input& input);

    HxXvcLogMapVisitor::Settings& m_Settings;
    bool m_Logging;
    int m_Action;
    std::set<boost::posix_time::ptime> m_Moments;
};
