#pragma once

#include "LandweaveMFCUISDK/HxModelUIDialog.h"
#include "LandweaveMFCUISDK/HxRelay.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include "LandweaveLib/HxRasterMap.h"

#include <mutex>

class HxUIManager;
class wxTreeCtrl;

/// Lets the user pick the two maps of a contingency table from the model's raster maps (dialog
/// 8018, a child panel that a model-UI plug-in hosts) and opens the table's window. Give it the UI
/// manager (and the modelling-area map, when the model has one) before `Create`. The trees follow
/// the controller's maps-updated signal, which may fire on any thread: it marks the trees stale and
/// posts WM_USER+1, and only the window thread refills them, once for any number of signals. The
/// signal reaches the dialog through an `HxRelay` that the destructor cuts.
class HxContingencyTableManagerDlg : public HxChildDialog, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int IDD = 8018;
    static constexpr int IDC_VERTICAL_TREE = 8215;
    static constexpr int IDC_VERTICAL_LABEL = 8216;
    static constexpr int IDC_HORIZONTAL_LABEL = 8217;
    static constexpr int IDC_HORIZONTAL_TREE = 8218;
    static constexpr int IDC_SHOW_TABLE = 8219;

    HxContingencyTableManagerDlg() = default;
    ~HxContingencyTableManagerDlg() override;

    void SetUIManager(HxUIManager& manager) { m_UIManager = &manager; }
    void SetRegionMap(const LandweaveLib::MapData::HxRasterMap<short>* map) { m_RegionMap = map; }
    /// Builds the controls from this library's dialog `dialogId`, fills the trees and follows the
    /// controller's maps-updated signal.
    bool Create(unsigned dialogId, wxWindow* parent) override;

    void FillTrees();
    /// The controller's maps-updated signal; any thread.
    void OnModelBlockHierarchyChanged();
    void OnMessageUpdateTree();
    void OnBnClickedShowTable();

    wxTreeCtrl* GetVerticalTree() const { return m_VerticalTree; }
    wxTreeCtrl* GetHorizontalTree() const { return m_HorizontalTree; }
    /// How often the trees were filled.
    int GetFillCount() const { return m_FillCount; }

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    HxUIManager* m_UIManager = nullptr;
    const LandweaveLib::MapData::HxRasterMap<short>* m_RegionMap = nullptr;
    LandweaveMFCUISDK::HxRelay m_Relay;
    std::mutex m_Lock;
    /// Guarded by `m_Lock`: the trees are to be refilled at the next update message.
    bool m_Stale = true;
    int m_FillCount = 0;
    wxTreeCtrl* m_VerticalTree = nullptr;
    wxTreeCtrl* m_HorizontalTree = nullptr;
};
