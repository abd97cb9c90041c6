#pragma once

#include "HxHostFrame.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/mdi.h>

class HxLandweaveHost;

/// The desktop's main frame: the MDI parent frame with the program's menus, shown maximised, and the
/// host-window target through which library code reaches the program. The application creates it
/// at start-up; closing it hands it back to the host, which stops its workers and resets its
/// registration before it is destroyed. Window thread only.
class HxMainFrame : public wxMDIParentFrame, public LandweaveMFCUISDK::HxWxHostWindow, public HxHostFrame
{
public:
    /// The frame's menu commands that start-up and the menus of this frame use.
    enum Command : int
    {
        IdNewProject = 57600,
        IdOpenProject = 57601,
        IdCloseProject = 57602,
        IdSaveProject = 57603,
        IdSaveProjectAs = 57604,
        IdCreateServerProject = 32779,
        IdRecentFile = 57616,
        IdExit = 57665,
        IdRun = 130,
        IdCascade = 57650,
        IdTileHorizontal = 57651,
        IdTileVertical = 57652,
        IdArrangeIcons = 57649,
        IdHelpIndex = 57666,
        IdAbout = 57664
    };

    /// The toolkit's menu-item id of a command: the toolkit takes ids below 0x7FFF only, so the
    /// commands from 0x7FFF on are moved down by 0x7FFF (57600 becomes 24833, 32779 becomes 12);
    /// the others keep their numbers.
    static int MenuId(int command) { return command >= 0x7FFF ? command - 0x7FFF : command; }

    /// `host` outlives the frame.
    explicit HxMainFrame(HxLandweaveHost& host);
    ~HxMainFrame() override;

    LandweaveLib::HxHostWindow& GetHostWindow() override { return *this; }
    wxMDIParentFrame* GetWxFrame() override { return this; }
    void SetBaseTitle(const std::string& title) override;
    int GetPopupCount() const override;
    bool RemoveCommand(int popup, int commandId) override;
    void ShowMaximised() override;
    void Redraw() override;
    void RunOpenProjectCommand() override;
    void OpenProject(const LandweaveLib::File::HxFileName& file) override;
    void StopWorkers() override;

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    HxLandweaveHost& m_Host;
    std::string m_BaseTitle;
};
