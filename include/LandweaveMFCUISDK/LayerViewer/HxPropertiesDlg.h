#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

class wxDialog;
class wxGrid;

/// The properties dialog of the toolkit: a two-column grid with the headings "Property" and "Value",
/// one row per entry in name order, the names read-only and the values read-only too unless the
/// dialog is editable; OK and Cancel. An edited value goes into the map when its cell editor
/// closes (`HxPropertiesTable::CommitEdit`). Each `DoModal` shows a new window named
/// `WindowName`; the object keeps the map between them. The library registers it as the creator of
/// the layers' dialogs when it loads. Window thread.
class HxPropertiesDlg : public HxPropertiesDlgBase
{
public:
    /// The grid's window id.
    static constexpr int GridId = 1045;
    static constexpr const char* WindowName = "HxPropertiesDlg";

    HxPropertiesDlg();
    ~HxPropertiesDlg() override;

    /// Builds the window and the grid from the map, then runs it; 1 for OK, 2 for Cancel.
    int DoModal() override;

    /// The window while it is shown; null otherwise.
    wxDialog* GetWindow() const { return m_Window; }

private:
    wxDialog* m_Window = nullptr;
};
