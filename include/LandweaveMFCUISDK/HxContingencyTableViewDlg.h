#pragma once

#include "LandweaveMFCUISDK/HxContingencyTableModel.h"
#include "LandweaveMFCUISDK/HxModelUIDialog.h"
#include "LandweaveMFCUISDK/HxRelay.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <atomic>

class wxCheckBox;
class wxChoice;
class wxGrid;

/// The contingency table of two maps of the model (dialog 8019, a child panel of the table's
/// window): a row per class of the map on the vertical axis, a column per class of the map on the
/// horizontal axis, with totals. It counts when it is created, when the unit or the check box
/// changes, when an input map's port takes a new value and after every step when a map is
/// calculated by the model.
///
/// Model maps are read only while no pass writes them: on the simulation worker inside the
/// controller's step signal, or on the window thread while the view holds the engine from Idle to
/// Busy (without notification). A window-thread count that finds the engine busy is kept and done
/// by the next step's count or at the next idle time of the window thread, whichever comes first.
/// Counts made on the worker reach the grid through one waiting message at most. The controller's
/// and the ports' signals reach the view through an `HxRelay` that the destructor cuts, so a
/// closed view is never reached. Window thread only, except what the relay does.
class HxContingencyTableViewDlg : public HxChildDialog, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int IDD = 8019;
    static constexpr int IDC_GRID = 8201;
    static constexpr int IDC_INCLUDE_OUTSIDE = 8220;
    static constexpr int IDC_UNITS_LABEL = 8241;
    static constexpr int IDC_UNITS = 8242;
    /// The icon of the table's window, in this library's resources.
    static constexpr unsigned IDI_WINDOW = 8020;

    HxContingencyTableViewDlg();
    ~HxContingencyTableViewDlg() override;

    /// The table's data, kept by the caller for the view's whole life; set before `Create`.
    void SetData(const HxContingencyTableData* data) { m_Counting.SetData(data); }
    /// Builds the controls from this library's dialog `dialogId`, counts once and connects the
    /// signals the first count calls for.
    bool Create(unsigned dialogId, wxWindow* parent) override;

    /// Counts again from the view's current settings (window thread).
    void Recalculate();
    void OnBnClickedIncludeOutside();
    void OnCbnSelchangeUnits();
    /// The controller's step, on the thread that emits it.
    void OnModelStep();

    wxGrid* GetGrid() const { return m_Grid; }
    wxChoice* GetUnits() const { return m_Units; }
    wxCheckBox* GetIncludeOutside() const { return m_IncludeOutside; }
    /// Whether a window-thread count waits for the engine.
    bool IsCountPending() const { return m_Pending; }

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void Apply(const HxContingencyTableCounting::Outcome& outcome);
    void Fill(const HxContingencyGridContent& content);
    void ConnectPorts();

    HxContingencyTableCounting m_Counting;
    LandweaveMFCUISDK::HxRelay m_Relay;
    std::atomic<bool> m_Pending{false};
    std::atomic<bool> m_RecountQueued{false};
    bool m_PortsConnected = false;
    wxChoice* m_Units = nullptr;
    wxCheckBox* m_IncludeOutside = nullptr;
    wxGrid* m_Grid = nullptr;
};
