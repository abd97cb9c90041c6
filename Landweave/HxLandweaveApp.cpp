// The desktop program: a wx application whose start-up and shut-down are the host's sequences.

#include "HxCommandLine.h"
#include "HxDesktopParts.h"
#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"
#include "HxLandweaveNewHandler.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxProcessSafeguards.h"
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/HxWxMessageBoxHandler.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/strconv.h>

#include <clocale>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The program's arguments as the bytes they are, and which of them the toolkit was handed: its start
// reads them in the environment's encoding, dropping (with a warning) a name that is not UTF-8 and,
// in the C locale, reading a UTF-8 name byte by byte as Latin-1.
std::vector<std::string> g_Arguments;
std::vector<bool> g_Handed;
} // namespace

// Outside an anonymous namespace: the toolkit's application macro below also defines `wxGetApp`,
// which nothing calls and which a class of internal linkage would leave an unused function.
/// The application object: one per process. The out-of-memory handler is in force from its
/// construction to its end.
class HxLandweaveApp : public wxApp
{
public:
    HxLandweaveApp() : m_NewHandler(&LandweaveNewHandler) {}

    bool OnInit() override
    {
        // The toolkit sets the locale from the environment; numbers are written and read in the C
        // locale everywhere.
        std::setlocale(LC_NUMERIC, "C");
        LandweaveMFCUISDK::UsePathConversionForFileNames();
        wxInitAllImageHandlers();
        m_PreviousBoxes = LandweaveLib::UI::SetMessageBoxHandler(&m_Boxes);
        // Boxes that give no caption show the application's name.
        LandweaveLib::UI::SetApplicationName(HxHostDialogs::ApplicationName());
        const std::vector<std::string> arguments = ArgumentsLeftByToolkit(
            g_Arguments, [](std::size_t i) { return g_Handed[i]; }, static_cast<std::size_t>(argc),
            [this](std::size_t i, std::size_t k)
            { return wxString(g_Arguments[i].c_str(), wxConvLocal) == argv[static_cast<int>(k)]; });
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments)
            pointers.push_back(argument.c_str());
        m_Host = std::make_unique<HxLandweaveHost>(
            DesktopHostParts(JoinCommandLine(static_cast<int>(pointers.size()), pointers.data())));
        if (!m_Host->InitInstance())
        {
            m_Host.reset();
            LandweaveLib::UI::SetMessageBoxHandler(m_PreviousBoxes);
            return false;
        }
        return true;
    }

    int OnExit() override
    {
        int code = 0;
        if (m_Host)
            code = m_Host->ExitInstance();
        m_Host.reset();
        LandweaveLib::UI::SetMessageBoxHandler(m_PreviousBoxes);
        wxApp::OnExit();
        return code;
    }

    // An exception that no handler caught is logged and the program goes on.
    bool OnExceptionInMainLoop() override
    {
        try
        {
            throw;
        }
        catch (const std::exception& e)
        {
            LandweaveLib::OutputDebugText(std::string("Unhandled exception in the main loop: ") + e.what() +
                                          "\n");
        }
        catch (...)
        {
            LandweaveLib::OutputDebugText("Unhandled exception of unknown type in the main loop.\n");
        }
        return true;
    }

private:
    CNewHandlerInstaller m_NewHandler;
    LandweaveMFCUISDK::HxWxMessageBoxHandler m_Boxes;
    LandweaveLib::UI::HxMessageBoxHandler* m_PreviousBoxes = nullptr;
    std::unique_ptr<HxLandweaveHost> m_Host;
};

wxIMPLEMENT_APP_NO_MAIN(HxLandweaveApp);

int main(int argc, char** argv)
{
    std::vector<char*> handed;
    for (int i = 0; i < argc; ++i)
    {
        g_Arguments.emplace_back(argv[i]);
        // The toolkit's start would drop an argument that it cannot read, saying so on stderr only.
        const bool readable = i == 0 || wxConvLocal.cMB2WC(argv[i]).data() != nullptr;
        g_Handed.push_back(readable);
        if (readable)
            handed.push_back(argv[i]);
    }
    int count = static_cast<int>(handed.size());
    handed.push_back(nullptr);
    return wxEntry(count, handed.data());
}
