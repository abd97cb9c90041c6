/*
 * Runs a worker thread behind a modal box that stays up until the worker reports its end. Run puts
 * the worker into a local box, and DoModal starts it before the box is shown. The worker's
 * WM_ANALYSIS_FINISHED message comes to HandleMessage, which sets m_Finished and ends the modal
 * loop.
 */
#include "HxWorkingDialog.h"

#include "HxAnalysisMessage.h"
#include "HxCalculateCorrelationMatrix.h"
#include "HxCalculateRegressionParameters.h"
#include "HxGridsift.h"

#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Parcelia
{

namespace
{

// Hands the box to a worker of type `Worker` and starts it; false for a worker of another type.
template <class Worker> bool Start(CThreadT<1>* thread, LandweaveLib::HxHostWindow* box, bool& started)
{
    // The cast finds out the worker's type; a null pointer fails it too. The result tells only
    // whether the type fitted, and `started` whether the thread runs.
    auto* worker = dynamic_cast<Worker*>(thread);
    if (worker == nullptr)
        return false;
    // Set before the start, as a quick worker may finish at once and needs the box to notify.
    worker->m_NotifyWindow = box;
    started = worker->Start() != 0;
    return true;
}

} // namespace

HxWorkingDialog::HxWorkingDialog()
    : wxDialog(LandweaveMFCUISDK::DialogParent(), IDD, "Dialog", wxDefaultPosition, wxDefaultSize, wxCAPTION),
      LandweaveMFCUISDK::HxWxHostWindow(this)
{
    auto* label = new wxStaticText(this, IDC_LABEL, "Calculating, please wait...");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddStretchSpacer();
    column->Add(label, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 20);
    column->AddStretchSpacer();
    SetSizer(column);
    SetMinClientSize(ConvertDialogToPixels(wxSize(169, 52)));
    Fit();
    // Only the worker's completion message ends the box.
    Bind(wxEVT_CHAR_HOOK,
         [](wxKeyEvent& event)
         {
             // Escape is swallowed, as the toolkit would take it for Cancel; other keys pass on.
             if (event.GetKeyCode() != WXK_ESCAPE)
                 event.Skip();
         });
    Bind(wxEVT_CLOSE_WINDOW,
         [](wxCloseEvent& event)
         {
             if (event.CanVeto())
                 event.Veto();
         });
}

HxWorkingDialog::~HxWorkingDialog() = default;

bool HxWorkingDialog::StartWorker()
{
    bool started = false;
    // The first fitting type ends the chain, so the worker is started at most once.
    if (Start<HxCalculateCorrelationMatrix>(m_Worker, this, started) ||
        Start<HxGridsift>(m_Worker, this, started) ||
        Start<HxCalculateRegressionParameters>(m_Worker, this, started))
        return started;
    return false;
}

bool HxWorkingDialog::Run(CThreadT<1>& worker, const std::string& message)
{
    HxWorkingDialog box;
    box.m_Worker = &worker;
    box.m_Message = message;
    // True means that the completion message came, not that the computation succeeded.
    return box.DoModal() == wxID_OK;
}

int HxWorkingDialog::DoModal()
{
    // A worker that does not start would never send its message, so the box is not shown at all.
    if (!StartWorker())
        return wxID_CANCEL;
    SetTitle(LandweaveMFCUISDK::ShownText(m_Message.empty() ? std::string("Working...") : m_Message));
    CentreOnScreen();
    // A completion message handled before the modal loop ran is taken up once it runs.
    CallAfter(
        [this]
        {
            if (m_Finished && IsModal())
                EndModal(wxID_OK);
        });
    return ShowModal();
}

std::intptr_t HxWorkingDialog::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id != WM_ANALYSIS_FINISHED)
        return 0;
    m_Finished = true;
    // EndModal is valid only in a modal loop; before that, m_Finished alone records the end.
    if (IsModal())
        EndModal(wxID_OK);
    return 0;
}

} // namespace Parcelia
