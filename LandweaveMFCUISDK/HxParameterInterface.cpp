#include "LandweaveMFCUISDK/HxParameterInterface.h"

#include "LandweaveSDK/HxInterfacePortBase.h"

HxParameterInterface::HxParameterInterface() : m_PortRelay(std::make_unique<LandweaveMFCUISDK::HxRelay>()) {}

HxParameterInterface::HxParameterInterface(const HxParameterInterface& other)
    : sigc::trackable(), m_ChangedCallback(other.m_ChangedCallback),
      m_SuppressChangedCallback(other.m_SuppressChangedCallback),
      m_PortRelay(std::make_unique<LandweaveMFCUISDK::HxRelay>())
{
}

HxParameterInterface& HxParameterInterface::operator=(const HxParameterInterface& other)
{
    if (this == &other)
        return *this;
    // The connections of this view end; the other's are not taken.
    m_PortRelay->Cut();
    m_PortRelay = std::make_unique<LandweaveMFCUISDK::HxRelay>();
    notify_callbacks();
    m_ChangedCallback = other.m_ChangedCallback;
    m_SuppressChangedCallback = other.m_SuppressChangedCallback;
    return *this;
}

HxParameterInterface::~HxParameterInterface()
{
    m_PortRelay->Cut();
    m_ChangedCallback.clear();
}

void HxParameterInterface::SetChangedCallback(boost::function<void()> callback)
{
    m_PortRelay->RunLocked([this, &callback] { m_ChangedCallback = std::move(callback); });
}

void HxParameterInterface::SetSuppressChangedCallback(bool suppress)
{
    m_PortRelay->RunLocked([this, suppress] { m_SuppressChangedCallback = suppress; });
}

void HxParameterInterface::ConnectToCachedValueChangedSignal(HxInterfacePortBase& port)
{
    port.m_CachedValueChanged.connect(m_PortRelay->Direct([this] { OnCachedValueChanged(); }));
}

void HxParameterInterface::OnCachedValueChanged()
{
    if (!m_SuppressChangedCallback && !m_ChangedCallback.empty())
        m_ChangedCallback();
}
