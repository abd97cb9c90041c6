#pragma once

#include "LandweaveLib/HxThread.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/dialog.h>

#include <string>

namespace Parcelia
{

/// The small modal box that keeps the window thread waiting while an analysis worker (the map
/// sampler, the correlation or the regression worker) computes: it becomes the worker's notify
/// window, starts it and ends with OK when the worker's completion message comes. It has no parent.
///
/// The user cannot end it (Escape and closing do nothing): no worker can be cancelled, and a box that
/// ended early would leave the window thread waiting in the worker's destructor. The worker is not
/// owned; its creator deletes it after the box. Window thread only.
class HxWorkingDialog : public wxDialog, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int IDD = 124;
    static constexpr int IDC_LABEL = 1000;

    HxWorkingDialog();
    ~HxWorkingDialog() override;

    /// Starts the worker and shows the box until the worker has finished: wxID_OK then; wxID_CANCEL at
    /// once for a worker of another type or one whose thread could not start.
    int DoModal();
    /// A box with `message` over `worker`, shown until the worker has finished: true when it did.
    static bool Run(CThreadT<1>& worker, const std::string& message);

    /// The worker to run; not owned.
    CThreadT<1>* m_Worker = nullptr;
    /// The caption; "Working..." when empty.
    std::string m_Message;

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    [[nodiscard]] bool StartWorker();

    bool m_Finished = false;
};

} // namespace Parcelia
