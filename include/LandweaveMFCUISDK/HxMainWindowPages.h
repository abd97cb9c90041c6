#pragma once

#include "LandweaveMFCUISDK/HxModelUIDialog.h"

class HxScenarioManagerDlg;
class HxSettings;
class wxButton;
class wxHyperlinkCtrl;

/// A page of the main window without a dialog resource: `Create` builds it from an empty template
/// in memory (50 x 50 dialog units, no controls), then calls `OnInitDialog`, where the derived page
/// makes its controls and lays them out. The main window's content view stretches it. Window thread
/// only.
class HxDynamicMainWindowContentDialog : public HxChildDialog
{
public:
    explicit HxDynamicMainWindowContentDialog(wxWindow* parent = nullptr) : m_Parent(parent) {}

    /// Creates the page as a child of `parent` (null: the parent given to the constructor); the
    /// dialog number is not used. False when the window cannot be made.
    bool Create(unsigned dialogId, wxWindow* parent) override;

protected:
    /// Makes the page's controls once its window exists; false fails `Create`.
    virtual bool OnInitDialog() { return true; }

private:
    wxWindow* m_Parent;
};

/// The analysis page: a button that finds and starts the map-comparison program on the current
/// project (`HxXvcFinder`), and a link to the page from which the program can be downloaded. It reads
/// and writes the settings' `XvcExePath` and reads `XvcStartFile`, `ProgramsDirectory` and
/// `XvcDownloadUrl`; the settings outlive the page. Window thread only.
class HxMainWindowContentAnalysisBase : public HxDynamicMainWindowContentDialog
{
public:
    static constexpr int StartButtonId = 1000;
    static constexpr int DownloadLinkId = 1234;

    HxMainWindowContentAnalysisBase(HxSettings& settings, wxWindow* parent = nullptr);

    wxButton* GetStartButton() const { return m_StartButton; }
    wxHyperlinkCtrl* GetDownloadLink() const { return m_DownloadLink; }

protected:
    bool OnInitDialog() override;
    virtual void SetupLayout();
    /// Finds and starts the program; the settings are saved by their owner.
    virtual void OnStartXVCClicked();

    HxSettings& m_Settings;

private:
    wxButton* m_StartButton = nullptr;
    wxHyperlinkCtrl* m_DownloadLink = nullptr;
};

/// The scenario page: the integrated-scenario page (`HxScenarioManagerDlg`) as its child, made when
/// the page is created and filling it. The model user interface reaches the embedded page with
/// `GetScenarioManagerDlg` (for `SetModelController`), before or after the page is created. Window
/// thread only.
class HxMainWindowContentScenarioManagerBase : public HxDynamicMainWindowContentDialog
{
public:
    explicit HxMainWindowContentScenarioManagerBase(wxWindow* parent = nullptr);
    ~HxMainWindowContentScenarioManagerBase() override;

    HxScenarioManagerDlg& GetScenarioManagerDlg() { return *m_ScenarioManagerDlg; }

protected:
    bool OnInitDialog() override;
    virtual void SetupLayout();

private:
    /// Owned by the page until its window is made, then by the window as its child.
    HxScenarioManagerDlg* m_ScenarioManagerDlg;
    bool m_DlgCreated = false;
};
