#pragma once

#include "LandweaveMFCUISDK/HxRelay.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapCellOutputModel.h"

#include <wx/panel.h>

#include <atomic>
#include <memory>

class wxChoice;
class wxGrid;
class wxTextCtrl;

/// Follows one raster cell (row, column) through a run: the table has a row per recorded time and
/// a column per chosen model map. A child dialog (8027) that a model-UI window hosts; the caller
/// gives it the model controller before it is shown.
///
/// The values are taken on the simulation worker when the controller signals a computed step and
/// reach the table through messages (WM_USER+2 for new records, WM_USER+1 when the model's maps
/// changed). The controller's signals reach the dialog through an `HxRelay`: destroying the dialog
/// cuts the relay, after a step already inside it has finished, and leaves the signals' connections
/// to the controller (the worker may be emitting), where they reach nothing from then on. Window
/// thread only, except what the relay does.
class HxRasterMapCellOutputDlg : public wxPanel, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int IDD = 8027;
    static constexpr int IDC_ROW_LABEL = 8245;
    static constexpr int IDC_ROW = 8244;
    static constexpr int IDC_COLUMN_LABEL = 8246;
    static constexpr int IDC_COLUMN = 8247;
    static constexpr int IDC_FREQUENCY_LABEL = 8255;
    static constexpr int IDC_FREQUENCY = 8254;
    static constexpr int IDC_ADD_MAP = 8248;
    static constexpr int IDC_REMOVE_MAP = 8249;
    static constexpr int IDC_GRID = 8201;
    static constexpr int MaxCell = 1000000;

    HxRasterMapCellOutputDlg();
    ~HxRasterMapCellOutputDlg() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);
    /// The model whose maps are followed; set once, before the dialog is shown. Connects the
    /// controller's step and maps-updated signals.
    void SetModelController(HxModelController* controller);

    HxRasterMapCellOutputModel& GetModel() { return *m_Model; }
    wxGrid* GetGrid() const { return m_Grid; }

    // The handlers, as the controls call them.
    void OnAddMap();
    /// Appends a map as "Add map..." does once the select-map dialog has answered.
    void AddMap(const std::string& blockXmlId, const HxMapElement::MapID& mapId);
    void OnRemoveMap();
    void OnCellChanged();
    void OnFrequencyChanged();

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void OnResolve();
    void OnNewRecords();
    void RebuildTable(bool headers);
    void AppendRows(const std::vector<HxRasterMapCellOutputModel::Row>& rows);
    bool ReadCell(int id, int& value);

    std::shared_ptr<HxRasterMapCellOutputModel> m_Model;
    LandweaveMFCUISDK::HxRelay m_Relay;
    std::atomic<bool> m_RecordsQueued{false};
    std::atomic<bool> m_ResolveQueued{false};
    HxModelController* m_Controller = nullptr;
    wxTextCtrl* m_RowEdit = nullptr;
    wxTextCtrl* m_ColumnEdit = nullptr;
    wxChoice* m_Frequency = nullptr;
    wxGrid* m_Grid = nullptr;
};
