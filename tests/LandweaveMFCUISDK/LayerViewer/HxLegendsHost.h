#pragma once

// A stand-in for the desktop's main window in tests that open maps with their legends.

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"

#include <cstdint>
#include <string>
#include <utility>

namespace FactoryTest
{
/// A main window that answers only the legends folder and whether a run goes on; registered while
/// it lives.
class LegendsHost : public LandweaveLib::HxHostWindow
{
public:
    explicit LegendsHost(std::string folder) : m_Folder(std::move(folder))
    {
        HxPostLandweaveMessage::SetMainWindow(*this);
    }
    ~LegendsHost() override { HxPostLandweaveMessage::ResetMainWindow(); }

    std::intptr_t Send(LandweaveLib::HxWindowMessage& message) override
    {
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_GET_LEGENDS_DIRECTORY)
            message.m_Payload = m_Folder;
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_IS_SIMULATION_CALCULATING)
            return calculating ? 1 : 0;
        return 0;
    }
    void Post(LandweaveLib::HxWindowMessage) override {}

    /// Whether the host answers that a run goes on.
    bool calculating = false;

private:
    std::string m_Folder;
};
} // namespace FactoryTest
