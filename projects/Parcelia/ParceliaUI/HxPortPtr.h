#pragma once

#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxParamInterfacePort.h"

#include <sigc++/connection.h>
#include <sigc++/functors/mem_fun.h>
#include <sigc++/trackable.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace Parcelia
{

/// The XML id of the land-system block whose ports the plug-in's pages edit.
inline const std::string ModelBlockId = "Parcelia";

/// A page's handle on one port of the model block: the port while it lives, null when it was never
/// found or has been destroyed since. The pointer never owns the port and never rebinds by itself.
///
/// `m_DestroyedConnection` links the port's destroyed signal to this pointer; `m_ChangedConnection`
/// is the owner's link to the port's change signal. Both are cut before every rebinding and when the
/// pointer dies. Window thread only.
template <class T, class PortT, class BaseT> class HxPortPtr : public sigc::trackable
{
public:
    HxPortPtr() = default;
    HxPortPtr(const HxPortPtr&) = delete;
    HxPortPtr& operator=(const HxPortPtr&) = delete;

    virtual ~HxPortPtr()
    {
        m_DestroyedConnection.disconnect();
        m_ChangedConnection.disconnect();
    }

    /// Looks the port `portName` of block `blockName` up and stores it in `m_Port`: with `checkType`
    /// a port of another value type gives null; without it the port is taken as `PortT` untested.
    virtual PortT* Bind(HxModelController* controller, const std::string& portName,
                        const std::string& blockName, bool checkType) = 0;

    /// When bound, links the port's destroyed signal to this pointer, which then turns null.
    void WatchPort()
    {
        if (m_Port == nullptr)
            return;
        m_DestroyedConnection = static_cast<BaseT*>(m_Port)->m_Destroyed.connect(
            sigc::mem_fun(*this, &HxPortPtr::OnPortDestroyed));
    }

    /// One pointer's step of a page's binding: cuts both connections, forgets the port, looks it up
    /// in the model block (untested type) and watches it. Without a controller the pointer stays null.
    PortT* Rebind(HxModelController* controller, const std::string& portName)
    {
        m_DestroyedConnection.disconnect();
        m_ChangedConnection.disconnect();
        m_Port = nullptr;
        if (controller == nullptr)
            return nullptr;
        Bind(controller, portName, ModelBlockId, false);
        WatchPort();
        return m_Port;
    }

    PortT* Get() const { return m_Port; }
    explicit operator bool() const { return m_Port != nullptr; }

    PortT* m_Port = nullptr;
    sigc::connection m_DestroyedConnection;
    sigc::connection m_ChangedConnection;

protected:
    void OnPortDestroyed(const BaseT&) { m_Port = nullptr; }
};

/// A pointer to a user-editable port of value type T.
template <class T>
class HxParamInterfacePortPtr : public HxPortPtr<T, HxParamInterfacePort<T>, HxInterfacePortBase>
{
public:
    using Port = HxParamInterfacePort<T>;

    Port* Bind(HxModelController* controller, const std::string& portName, const std::string& blockName,
               bool checkType) override
    {
        HxInterfacePortBase* port = controller->FindInterfacePort(portName, blockName);
        this->m_Port = checkType ? dynamic_cast<Port*>(port) : static_cast<Port*>(port);
        return this->m_Port;
    }

    /// A copy of the cached value taken under the interface ports' mutex, or none while unbound.
    std::optional<T> CopyValue() const
    {
        if (this->m_Port == nullptr)
            return std::nullopt;
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        return this->m_Port->GetValue();
    }

    /// A page's edit: copies the cached value under the mutex, lets `change` alter the copy without
    /// the mutex, and hands it to the port, which marks the change pending and then fires its change
    /// signal. Answers false, changing nothing, while unbound.
    bool Edit(const std::function<void(T&)>& change)
    {
        std::optional<T> value = CopyValue();
        if (!value)
            return false;
        change(*value);
        this->m_Port->SetValue(*value);
        return true;
    }
};

/// A pointer to an output port of value type T, read only for the user interface.
template <class T> class HxOutputPortPtr : public HxPortPtr<T, HxOutputPort<T>, HxOutputPortBase>
{
public:
    using Port = HxOutputPort<T>;

    Port* Bind(HxModelController* controller, const std::string& portName, const std::string& blockName,
               bool checkType) override
    {
        HxOutputPortBase* port = controller->FindOutputPort(portName, blockName);
        this->m_Port = checkType ? dynamic_cast<Port*>(port) : static_cast<Port*>(port);
        return this->m_Port;
    }

    /// A copy of the port's value, or none while unbound. Read on the window thread between passes
    /// (for example from the window-thread step signal).
    std::optional<T> CopyValue() const
    {
        if (this->m_Port == nullptr)
            return std::nullopt;
        return this->m_Port->GetValue();
    }
};

} // namespace Parcelia
