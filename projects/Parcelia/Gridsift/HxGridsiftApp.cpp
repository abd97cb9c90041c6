// The sampling program: a wx application whose whole run is the dialog. It starts no main loop; the
// dialog's own loop runs until the user closes it, and the program ends then.

#include "HxGridsiftDlg.h"
#include "HxGridsiftProgram.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/HxWxMessageBoxHandler.h"

#include <wx/app.h>
#include <wx/image.h>

#include <clocale>

// Outside an anonymous namespace: the toolkit's application macro below also defines `wxGetApp`,
// which nothing calls and which a class of internal linkage would leave an unused function.
class HxGridsiftApp : public wxApp
{
public:
    bool OnInit() override
    {
        // The toolkit sets the locale from the environment; numbers are written and read in the C
        // locale everywhere.
        std::setlocale(LC_NUMERIC, "C");
        LandweaveMFCUISDK::UsePathConversionForFileNames();
        wxInitAllImageHandlers();
        return true;
    }

    int OnRun() override
    {
        LandweaveLib::UI::HxMessageBoxHandler* previous = LandweaveLib::UI::SetMessageBoxHandler(&m_Boxes);
        LandweaveLib::UI::SetApplicationName("Gridsift");
        Gridsift::HxGridsiftParts parts = Gridsift::SystemGridsiftParts();
        parts.showDialog = []
        {
            Gridsift::HxGridsiftDlg dialog;
            dialog.ShowModal();
        };
        const int code = Gridsift::RunGridsift(parts);
        LandweaveLib::UI::SetMessageBoxHandler(previous);
        return code;
    }

private:
    LandweaveMFCUISDK::HxWxMessageBoxHandler m_Boxes;
};

wxIMPLEMENT_APP(HxGridsiftApp);
