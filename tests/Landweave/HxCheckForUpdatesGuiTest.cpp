// Help > Check for updates... with the program's own product library against a version service on
// the loopback interface: the wait box closes when the check has ended and one answer follows (a
// newer version, none newer, or the check failed with its reason, also when the service never
// answers); Cancel ends the check; no window is left behind.

#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxDesktopParts.h"
#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"
#include "HxMainFrame.h"

#include "HxLoopbackServer.h"
#include "LandweaveMFCUISDK/HxVersionCheckDialogs.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/mdi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace HxCheckForUpdatesGuiTests
{

using namespace HostTest;
using LandweaveTest::LoopbackServer;

namespace
{
constexpr int CheckForUpdatesCommand = 32785;
constexpr int WaitBoxId = 8243;
constexpr int NewVersionDialogId = 9236;

/// The shown modal dialog made last, or null.
wxDialog* TopModalDialog()
{
    wxDialog* top = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            top = dialog;
    return top;
}

/// Presses Cancel of `box` once `server` has a request.
void CancelOnceAsked(const LoopbackServer& server, wxDialog& box, bool& cancelled)
{
    LandweaveDialogTest::Later(20,
                               [&server, &box, &cancelled]
                               {
                                   if (server.RequestLines().empty())
                                       return CancelOnceAsked(server, box, cancelled);
                                   cancelled = true;
                                   LandweaveDialogTest::QueueButton(box, wxID_CANCEL);
                               });
}

/// The top-level windows that exist now.
std::set<wxWindow*> TopLevelWindows()
{
    return std::set<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
}

/// Notes every modal dialog as it comes and answers it with `answer`, until it goes.
class DialogWatch
{
public:
    explicit DialogWatch(std::function<void(wxDialog&)> answer) : m_Answer(std::move(answer))
    {
        // The wait box may close before a poll sees it: the host tells of it as its loop starts.
        HxHostDialogs::SetShownHook(
            [this](wxDialog& dialog)
            {
                ids.push_back(dialog.GetId());
                m_Answer(dialog);
            });
        Poll();
    }
    ~DialogWatch()
    {
        HxHostDialogs::SetShownHook({});
        *m_Stop = true;
        LandweaveDialogTest::Settle();
    }

    /// The ids of the dialogs, in the order they came.
    std::vector<int> ids;
    /// Whether the wait box was still shown when a later dialog came.
    bool waitBoxShownWithAnother = false;

private:
    void Poll()
    {
        std::shared_ptr<bool> stop = m_Stop;
        LandweaveDialogTest::Later(
            20,
            [this, stop]
            {
                if (*stop)
                    return;
                wxDialog* dialog = TopModalDialog();
                if (dialog != nullptr && dialog != m_Last && dialog->GetId() != WaitBoxId)
                {
                    m_Last = dialog;
                    ids.push_back(dialog->GetId());
                    waitBoxShownWithAnother = waitBoxShownWithAnother || WaitBoxShown();
                    m_Answer(*dialog);
                }
                Poll();
            });
    }

    static bool WaitBoxShown()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (window->GetId() == WaitBoxId && window->IsShown())
                return true;
        return false;
    }

    std::function<void(wxDialog&)> m_Answer;
    std::shared_ptr<bool> m_Stop = std::make_shared<bool>(false);
    wxDialog* m_Last = nullptr;
};

class CheckForUpdatesTest : public ::testing::Test
{
protected:
    CheckForUpdatesTest()
    {
        folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
        folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
        folders.AddSchema();
    }

    ~CheckForUpdatesTest() override
    {
        if (host)
        {
            host->ExitInstance();
            LandweaveDialogTest::Settle();
        }
    }

    /// Starts the desktop without a check at start-up or any box.
    void Start()
    {
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n"
                     "CheckVersionOnline=NoCheck\n");
        host = std::make_unique<HxLandweaveHost>(DesktopTestParts(folders));
        ASSERT_TRUE(host->InitInstance());
        LandweaveDialogTest::Settle();
    }

    /// Gives the command as the menu does; returns when its wait box has closed.
    void CheckForUpdates()
    {
        wxMDIParentFrame* frame = host->GetFrame()->GetWxFrame();
        wxCommandEvent event(wxEVT_MENU, HxMainFrame::MenuId(CheckForUpdatesCommand));
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    HostFolders folders;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
};
} // namespace

TEST_F(CheckForUpdatesTest, TheWaitBoxClosesWhenTheCheckEndsAndOneAnswerFollows)
{
    struct Case
    {
        const char* what;
        LoopbackServer::Mode mode;
        const char* answer;
        bool serverThere;
        std::vector<int> dialogs;
        /// The start of the one message box; empty for none.
        std::string message;
    };
    const std::string failed =
        std::string(HxNewVersionDialogCreator::FailedMessage) + "\nThe version service ";
    const std::string notVersion =
        std::string(HxNewVersionDialogCreator::FailedMessage) + "\nThe answer of the version service ";
    const Case cases[] = {
        {"a newer version",
         LoopbackServer::Mode::Answer,
         "99.0.0\n",
         true,
         {WaitBoxId, NewVersionDialogId},
         ""},
        {"the same version",
         LoopbackServer::Mode::Answer,
         LANDWEAVE_PRODUCT_VERSION,
         true,
         {WaitBoxId},
         "No newer version available"},
        {"an answer that is not a version",
         LoopbackServer::Mode::Answer,
         "<html>moved</html>",
         true,
         {WaitBoxId},
         notVersion},
        {"no server", LoopbackServer::Mode::Answer, "", false, {WaitBoxId}, failed},
        {"a server that never answers", LoopbackServer::Mode::Silent, "", true, {WaitBoxId}, failed},
    };
    Start();
    const std::set<wxWindow*> before = TopLevelWindows();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        LoopbackServer server(c.mode, c.answer);
        const std::string url =
            c.serverThere ? server.Url()
                          : "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/version";
        EnvironmentVariable service("LANDWEAVE_VERSION_SERVICE_URL", url);
        EnvironmentVariable timeout("LANDWEAVE_VERSION_SERVICE_TIMEOUT_MS", "1500");
        DialogWatch watch(
            [](wxDialog& dialog)
            {
                if (dialog.GetId() != WaitBoxId)
                    LandweaveDialogTest::ScreenshotThen(dialog, "new-version-from-menu",
                                                        [&dialog] { dialog.EndModal(wxID_OK); });
            });
        const auto start = std::chrono::steady_clock::now();
        CheckForUpdates();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        LandweaveDialogTest::Settle();
        EXPECT_EQ(c.dialogs, watch.ids);
        EXPECT_FALSE(watch.waitBoxShownWithAnother) << "the wait box closes before the answer";
        if (c.message.empty())
        {
            EXPECT_TRUE(boxes.boxes.empty());
        }
        else
        {
            ASSERT_EQ(1u, boxes.boxes.size());
            EXPECT_EQ(c.message, boxes.boxes[0].text.substr(0, c.message.size())) << boxes.boxes[0].text;
        }
        if (c.message == failed || c.message == notVersion)
        {
            // The reason names the service and why it gave nothing usable.
            EXPECT_NE(std::string::npos, boxes.boxes[0].text.find(url)) << boxes.boxes[0].text;
        }
        EXPECT_EQ(c.serverThere, !server.RequestLines().empty());
        EXPECT_EQ(before, TopLevelWindows()) << "no window is left behind";
    }
}

TEST_F(CheckForUpdatesTest, CancelEndsTheCheckAndNothingFollows)
{
    Start();
    const std::set<wxWindow*> before = TopLevelWindows();
    LoopbackServer server(LoopbackServer::Mode::Silent);
    EnvironmentVariable service("LANDWEAVE_VERSION_SERVICE_URL", server.Url());
    EnvironmentVariable timeout("LANDWEAVE_VERSION_SERVICE_TIMEOUT_MS", "2000");
    bool cancelled = false;
    DialogWatch watch(
        [&server, &cancelled](wxDialog& dialog)
        {
            if (dialog.GetId() != WaitBoxId)
            {
                dialog.EndModal(wxID_OK);
                return;
            }
            // Cancel once the service has the request, as the user who gives up waiting.
            CancelOnceAsked(server, dialog, cancelled);
        });
    const auto start = std::chrono::steady_clock::now();
    CheckForUpdates();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(cancelled);
    EXPECT_LT(took, std::chrono::milliseconds(1900)) << "the box closes at Cancel, before the time-out";
    // Past the time-out no answer comes: the check ended with the box.
    LandweaveDialogTest::PumpUntil(
        [start] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(3500); });
    EXPECT_EQ(std::vector<int>{WaitBoxId}, watch.ids);
    EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_EQ(before, TopLevelWindows()) << "no window is left behind";
    EXPECT_EQ(1u, server.RequestLines().size());
}

} // namespace HxCheckForUpdatesGuiTests
