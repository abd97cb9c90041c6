#pragma once

#include "HxAncillaryMaps.h"

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class wxCommandEvent;
class wxGrid;

/// The ancillary maps (dialog 230 "Ancillary maps"): a read-only grid of the maps' names and files,
/// selected by whole rows, and buttons that import, edit and remove maps, all through
/// `HxAncillaryMaps`. Enter does nothing; "&Close" ends it. Window thread only, while no simulation
/// runs.
class HxAncillaryMapsDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 230,
        IDC_GRID = 1086,
        IDC_IMPORT = 1087,
        IDC_EDIT = 1088,
        IDC_REMOVE = 1020
    };

    /// What the map-import dialog gives: a name, a map file and a legend file.
    struct MapProperties
    {
        std::string name;
        LandweaveLib::File::HxFileName mapFile;
        std::string legendFile;
    };
    /// Shows the map-import dialog titled `title` starting from `properties`; false when cancelled.
    using AskProperties =
        std::function<bool(wxWindow& parent, const std::string& title, MapProperties& properties)>;

    /// `maps` outlives the dialog and has been opened.
    HxAncillaryMapsDlg(wxWindow* parent, HxAncillaryMaps& maps, AskProperties ask);

    wxGrid* GetGrid() const { return m_Grid; }
    void OnImport(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);

    /// The map-import dialog (`HxImportMapDlg`) titled `title`, preset with `properties`.
    static bool AskMapProperties(wxWindow& parent, const std::string& title, MapProperties& properties);

private:
    void Fill();

    HxAncillaryMaps& m_Maps;
    AskProperties m_Ask;
    wxGrid* m_Grid = nullptr;
    /// The name of each row's map, as the maps hold it: the grid shows it through `ShownText`, which
    /// does not give a name that is not UTF-8 back.
    std::vector<std::string> m_RowNames;
};
