#pragma once

// A concrete choice view over the framework's test interface port, for the tests of the library's
// parameter views and the controls bound to them.

#include "LandweaveMFCUISDK/HxParameterInterface.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "SdkTestTypes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

/// Options over an int port: the port's value is the index. Counts its own deletions.
class HxTestEnumParameter : public HxEnumParameterInterface
{
public:
    HxTestEnumParameter(SdkTest::IntInterfacePort& port, std::vector<std::string> options,
                        std::atomic<int>* deletions = nullptr)
        : m_Port(port), m_Options(std::move(options)), m_Deletions(deletions)
    {
        ConnectToCachedValueChangedSignal(port);
    }
    HxTestEnumParameter(const HxTestEnumParameter&) = default;
    ~HxTestEnumParameter() override
    {
        if (m_Deletions != nullptr)
            ++*m_Deletions;
    }

    std::vector<std::string> GetOptions() override { return m_Options; }
    int GetIndex() override
    {
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        return m_Port.cached;
    }
    void SetIndex(int index) override { m_Port.SetValue(index); }

    void SetOptions(std::vector<std::string> options) { m_Options = std::move(options); }

private:
    SdkTest::IntInterfacePort& m_Port;
    std::vector<std::string> m_Options;
    std::atomic<int>* m_Deletions;
};
