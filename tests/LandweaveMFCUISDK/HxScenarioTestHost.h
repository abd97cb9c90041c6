#pragma once

// A stand-in for the desktop's main window in tests of the scenario pages: it records the scenario
// messages and answers them as the desktop does, over one scenario manager.

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveSDK/HxScenarioManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ScenarioTest
{
/// Registered as the main window while it lives. A load answers `loadAnswer` and, when true, loads
/// the integrated scenario of that position; a write of an integrated scenario answers `saveAnswer`
/// and, when true, calls `onSave` with the position.
class ScenarioHost : public LandweaveLib::HxHostWindow
{
public:
    explicit ScenarioHost(HxScenarioManager& manager) : m_Manager(manager)
    {
        HxPostLandweaveMessage::SetMainWindow(*this);
    }
    ~ScenarioHost() override { HxPostLandweaveMessage::ResetMainWindow(); }

    std::intptr_t Send(LandweaveLib::HxWindowMessage& message) override
    {
        using namespace LandweaveLib;
        switch (message.m_Id)
        {
        case WM_LANDWEAVE_SET_MODIFIED:
            messages.push_back("modified");
            return 1;
        case WM_LANDWEAVE_LOAD_MASTER_SCENARIO:
            messages.push_back("load " + std::to_string(message.m_LParam));
            if (loadAnswer)
                m_Manager.LoadMasterScenario(
                    m_Manager.GetMasterScenario(static_cast<int>(message.m_LParam)).GetName());
            return loadAnswer ? 1 : 0;
        case WM_LANDWEAVE_SAVE_SCENARIO:
            messages.push_back("save " + std::to_string(message.m_WParam) + " " +
                               std::to_string(message.m_LParam));
            if (saveAnswer && onSave)
                onSave(static_cast<int>(message.m_LParam));
            return saveAnswer ? 1 : 0;
        default:
            return 0;
        }
    }
    void Post(LandweaveLib::HxWindowMessage message) override
    {
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_UPDATE_SCENARIO_LIST)
            messages.push_back("list");
    }

    std::vector<std::string> messages;
    bool loadAnswer = true;
    bool saveAnswer = true;
    std::function<void(int)> onSave;

private:
    HxScenarioManager& m_Manager;
};
} // namespace ScenarioTest
