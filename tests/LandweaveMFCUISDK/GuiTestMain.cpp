// The main of the window tests: one wx application for the whole program, started before the tests
// run and ended after them. Listing the tests needs no display.

#include "LandweaveMFCUISDK/HxPathText.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>

// Outside an anonymous namespace: the toolkit's application macro below also defines `wxGetApp`,
// which nothing calls and which a class of internal linkage would leave an unused function.
class GuiTestApp : public wxApp
{
public:
    bool OnInit() override
    {
        // Windows come and go during the tests; the application lives until the tests end.
        SetExitOnFrameDelete(false);
        LandweaveMFCUISDK::UsePathConversionForFileNames();
        return true;
    }
};

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "The window toolkit cannot start: is there a display (xvfb-run)?\n");
        return 1;
    }
    wxInitAllImageHandlers();
    const int result = RUN_ALL_TESTS();
    // Calls that the last test queued and no event loop ran since (a helper timer deleting itself
    // among them) run before the toolkit ends, so that what they free is freed.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
