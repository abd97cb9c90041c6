#pragma once

#include "LandweaveMFCUISDK/HxImportMapPresenter.h"

#include <sigc++/trackable.h>

#include <wx/dialog.h>

#include <string>

class wxChoice;
class wxRadioButton;
class wxTextCtrl;

namespace LandweaveMFCUISDK::Controls
{
class HxFileBrowseCtrl;
}

namespace LandweaveMFCUISDK::Dialogs
{
/// The modal dialog (8035) that asks for a name, a raster map file and a legend for the map: an
/// existing legend file of the legends folder, or a new legend that the user builds in the legend
/// editor and that OK writes into the legends folder. The caller presets the fields, runs the dialog
/// and reads them back after OK. While open, the dialog loads the chosen map (on a wait dialog's
/// worker) so that the editor can class its values. Window thread only.
class HxImportMapDlg : public wxDialog, public sigc::trackable
{
public:
    static constexpr int IDD = 8035;
    static constexpr int IDC_NAME_LABEL = 8103;
    static constexpr int IDC_NAME = 8188;
    static constexpr int IDC_MAP_LABEL = 8104;
    static constexpr int IDC_MAP = 8189;
    static constexpr int IDC_LEGEND_GROUP = 8274;
    static constexpr int IDC_EXISTING = 8275;
    static constexpr int IDC_EXISTING_LEGEND = 8276;
    static constexpr int IDC_NEW = 8277;
    static constexpr int IDC_NEW_LEGEND = 8234;
    static constexpr int IDC_EDIT_LEGEND = 8278;

    explicit HxImportMapDlg(wxWindow* parent);
    ~HxImportMapDlg() override;

    // The name's accessors carry "Map" in their names: the window's own `SetName` and `GetName`
    // (its toolkit name) keep their meaning.
    void SetMapName(const std::string& name) { m_Presenter.SetName(name); }
    void SetMapFile(const LandweaveLib::File::HxFileName& file) { m_Presenter.SetMapFile(file); }
    void SetLegendFile(const LandweaveLib::File::HxFileName& file) { m_Presenter.SetLegendFile(file); }
    const std::string& GetMapName() const { return m_Presenter.GetName(); }
    const LandweaveLib::File::HxFileName& GetMapFile() const { return m_Presenter.GetMapFile(); }
    const LandweaveLib::File::HxFileName& GetLegendFile() const { return m_Presenter.GetLegendFile(); }
    /// Deletes the legend file that OK wrote for a new legend.
    void RemoveCreatedLegend() { m_Presenter.RemoveCreatedLegend(); }

    /// Opens the dialog; answers wxID_OK or wxID_CANCEL.
    int ShowModal() override;

    /// The caption; "Import map" unless replaced before the dialog is shown.
    std::string m_Title = "Import map";

    // The handlers, as the controls call them.
    void OnKillFocusEditMap();
    void OnBnClickedRadioLegendType();
    void OnBnClickedEditLegend();
    void OnOK();
    const HxImportMapPresenter& GetPresenter() const { return m_Presenter; }

protected:
    void FillExistingLegendCombo();
    void EnableControls();
    void SetupLayout();

private:
    class MapBrowseCtrl;
    HxImportMapPresenter::Fields ReadFields() const;
    void Fail(const HxImportMapPresenter::Check& check);

    HxImportMapPresenter m_Presenter;
    wxTextCtrl* m_NameEdit = nullptr;
    MapBrowseCtrl* m_MapBrowse = nullptr;
    wxRadioButton* m_ExistingRadio = nullptr;
    wxRadioButton* m_NewRadio = nullptr;
    wxChoice* m_LegendCombo = nullptr;
    wxTextCtrl* m_NewLegendEdit = nullptr;
    wxWindow* m_EditLegendButton = nullptr;
    bool m_Loading = false;
    /// True while OK checks the fields and tells what failed.
    bool m_Accepting = false;
};
} // namespace LandweaveMFCUISDK::Dialogs
