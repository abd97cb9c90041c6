/*
 * Supplies pages for the main window's content area: one with a start button and a download link,
 * one that wraps a scenario manager dialog. Both go through
 * HxDynamicMainWindowContentDialog::Create, which makes the panel, applies a dialog template
 * without controls and then calls OnInitDialog, where the derived page builds its contents. A page
 * is therefore constructed without a window and is complete only after Create succeeds.
 */
#include "LandweaveMFCUISDK/HxMainWindowPages.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/CDlgTempl.h"
#include "LandweaveMFCUISDK/HxDialogTemplateBuilder.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveMFCUISDK/HxScenarioManagerDlg.h"
#include "LandweaveMFCUISDK/HxSettings.h"
#include "LandweaveMFCUISDK/HxXvcFinder.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>

// The dialog id is ignored, as the template is built in code. False from the panel, the template
// or OnInitDialog makes Create fail.
bool HxDynamicMainWindowContentDialog::Create(unsigned, wxWindow* parent)
{
    // WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS | DS_3DLOOK at (0, 0), 50 x 50, no controls.
    CDlgTempl templ;
    templ.SetFontInfoA(8, "MS Sans Serif");
    templ.SetDlgTemplate(0x4008004Cu, 0, 0, 0, 50, 50);
    if (!wxPanel::Create(parent != nullptr ? parent : m_Parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize,
                         wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    if (!LandweaveMFCUISDK::HxBuildWindowFromTemplate(templ, *this))
        return false;
    return OnInitDialog();
}

HxMainWindowContentAnalysisBase::HxMainWindowContentAnalysisBase(HxSettings& settings, wxWindow* parent)
    : HxDynamicMainWindowContentDialog(parent), m_Settings(settings)
{
}

// Must run after the template has been applied, because ConvertDialogToPixels measures dialog
// units by the window's font.
bool HxMainWindowContentAnalysisBase::OnInitDialog()
{
    m_DownloadLink = new wxHyperlinkCtrl(this, DownloadLinkId,
                                         "Don't have the Vergleon installed? Download it for free here.",
                                         wxString::FromUTF8(m_Settings.XvcDownloadUrl));
    m_DownloadLink->SetSize(m_DownloadLink->GetBestSize());
    // 65 x 22 dialog units in the page's font.
    m_StartButton =
        new wxButton(this, StartButtonId, "Start XVC", wxPoint(0, 0), ConvertDialogToPixels(wxSize(65, 22)));
    m_StartButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStartXVCClicked(); });
    SetupLayout();
    return true;
}

void HxMainWindowContentAnalysisBase::SetupLayout()
{
    // A border of 5 and an extra border of 5 round a column: the button, a gap of 50, the link.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_StartButton, 0, wxALL, 10);
    column->AddSpacer(50);
    column->Add(m_DownloadLink, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(column);
    Layout();
}

void HxMainWindowContentAnalysisBase::OnStartXVCClicked()
{
    try
    {
        // An HxException or std::exception from the search or the start ends here as a message, so
        // it does not leave the event handler.
        LandweaveMFCUISDK::HxProfile registry("registry");
        LandweaveMFCUISDK::HxXvcFinder(m_Settings, registry).FindAndStart();
    }
    catch (const HxException& error)
    {
        DisplayErrorMessageDlg(error, this);
    }
    catch (const std::exception& error)
    {
        LandweaveLib::UI::ShowMessageBox(error.what(), "",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    }
}

// The embedded dialog is only constructed here; its window is made in OnInitDialog, once this page
// has a window to be its parent.
HxMainWindowContentScenarioManagerBase::HxMainWindowContentScenarioManagerBase(wxWindow* parent)
    : HxDynamicMainWindowContentDialog(parent), m_ScenarioManagerDlg(new HxScenarioManagerDlg())
{
}

HxMainWindowContentScenarioManagerBase::~HxMainWindowContentScenarioManagerBase()
{
    // A page whose window was never made still owns the embedded page; otherwise its window does.
    if (!m_DlgCreated)
        delete m_ScenarioManagerDlg;
}

bool HxMainWindowContentScenarioManagerBase::OnInitDialog()
{
    if (!m_ScenarioManagerDlg->Create(this))
        return false;
    // Set only after Create has succeeded: from here on the window tree destroys the dialog, and a
    // delete in the destructor as well would free it twice.
    m_DlgCreated = true;
    m_ScenarioManagerDlg->Show();
    SetupLayout();
    return true;
}

void HxMainWindowContentScenarioManagerBase::SetupLayout()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_ScenarioManagerDlg, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    Layout();
}
