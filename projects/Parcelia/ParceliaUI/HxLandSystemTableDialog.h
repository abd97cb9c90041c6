#pragma once

#include "HxLandSystemTables.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/panel.h>

class HxUIManager;

namespace Parcelia
{

class HxBCGPGridCtrl;

/// A land-system table page: one grid over the land systems whose cells edit the model block's
/// parameter in place. Filled once, when made; an edited cell is written at once and, on the services
/// and matrix pages, highlighted while it is not 0. Made by the content view with the other pages;
/// window thread only.
class HxLandSystemTableDialog : public wxPanel
{
public:
    HxLandSystemTableDialog(wxWindow* parent, HxUIManager* manager, HxLandSystemTableKind kind,
                            const wxString& name);

    HxLandSystemTables& GetTables() { return m_Tables; }
    HxBCGPGridCtrl& GetGrid() { return *m_Grid; }
    /// The grid's cell-changed handler, also for tests.
    void OnCellChanged(int row, int col);

private:
    HxUIManager* m_Manager;
    HxLandSystemTables m_Tables;
    HxBCGPGridCtrl* m_Grid = nullptr;
};

/// The page "Land use services".
class HxLandSystemServicesDialog : public HxLandSystemTableDialog
{
public:
    static constexpr int DialogId = 102;
    HxLandSystemServicesDialog(wxWindow* parent, HxUIManager* manager,
                               const wxString& name = "LandSystemServicesDialog")
        : HxLandSystemTableDialog(parent, manager, HxLandSystemTableKind::Services, name)
    {
    }
};

/// The page "Conversion order".
class HxLandSystemOrderDialog : public HxLandSystemTableDialog
{
public:
    static constexpr int DialogId = 106;
    HxLandSystemOrderDialog(wxWindow* parent, HxUIManager* manager,
                            const wxString& name = "LandSystemOrderDialog")
        : HxLandSystemTableDialog(parent, manager, HxLandSystemTableKind::Order, name)
    {
    }
};

/// The page "Conversion resistance".
class HxElasticityParametersDialog : public HxLandSystemTableDialog
{
public:
    static constexpr int DialogId = 107;
    HxElasticityParametersDialog(wxWindow* parent, HxUIManager* manager,
                                 const wxString& name = "ElasticityParametersDialog")
        : HxLandSystemTableDialog(parent, manager, HxLandSystemTableKind::Resistance, name)
    {
    }
};

/// The page "Conversion matrix".
class HxConversionMatrixDialog : public HxLandSystemTableDialog
{
public:
    static constexpr int DialogId = 108;
    HxConversionMatrixDialog(wxWindow* parent, HxUIManager* manager,
                             const wxString& name = "ConversionMatrixDialog")
        : HxLandSystemTableDialog(parent, manager, HxLandSystemTableKind::Matrix, name)
    {
    }
};

/// The page "Regression parameters": the suitability regression coefficients of every land system,
/// read-only, non-zero ones highlighted. Filled afresh whenever it is shown and whenever the list of
/// suitability layers changes (a change that the simulation worker may fire reaches it as a message
/// of its host window). Window thread only.
class HxRegressionParametersDialog : public wxPanel, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int DialogId = 105;
    static constexpr int IDC_SUITABILITY_LABEL = 1031;
    static constexpr int IDC_NEIGHBORHOOD_LABEL = 1021;
    static constexpr int IDC_LOAD = 1005;
    static constexpr int IDC_INTERNAL = 1048;
    static constexpr int IDC_MANUAL = 1049;

    HxRegressionParametersDialog(wxWindow* parent, HxUIManager* manager,
                                 const wxString& name = "RegressionParametersDialog");
    ~HxRegressionParametersDialog() override;

    HxRegressionParameters& GetParameters() { return m_Parameters; }
    HxBCGPGridCtrl& GetGrid() { return *m_Grid; }
    void FillGrid();

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    HxUIManager* m_Manager;
    HxRegressionParameters m_Parameters{*this};
    HxBCGPGridCtrl* m_Grid = nullptr;
};

} // namespace Parcelia
