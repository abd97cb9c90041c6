/*
 * Announces changes of a port's cached value by signal and hands memento work to a mediator that
 * the port owns and deletes. Callbacks that touch the value run under one mutex shared by all
 * ports. The signal goes out after that mutex is released, under a second lock that also guards
 * connecting and disconnecting.
 */
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxInterfacePortMediator.h"

// Not recursive: a callback run under it must not refresh or change any port, since its thread
// already holds the lock.
std::mutex HxInterfacePortBase::m_Mutex;

HxInterfacePortBase::HxMementoMediator::~HxMementoMediator() = default;

HxInterfacePortBase::HxInterfacePortBase(const HxModelBlock& modelBlock, const std::string& name,
                                         HxMementoMediator* mediator)
    : HxPort(modelBlock, name), m_MementoMediator(mediator)
{
}

HxInterfacePortBase::~HxInterfacePortBase()
{
    delete m_MementoMediator;
    m_MementoMediator = nullptr;
    // Handlers run with the mediator already gone, so they must not ask this port for a memento.
    m_Destroyed.emit(*this);
}

HxVarMemento* HxInterfacePortBase::CreateMemento() const
{
    return m_MementoMediator->CreateMemento(*this);
}

void HxInterfacePortBase::SetMemento(HxVarMemento& memento)
{
    m_MementoMediator->SetMemento(*this, memento);
}

void HxInterfacePortBase::RefreshUnderMutex(const std::function<bool()>& copyUnlessPending)
{
    bool copied = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        copied = copyUnlessPending();
    }
    // Emitting after the unlock lets slots take the mutex themselves.
    if (copied)
        EmitCachedValueChanged();
}

void HxInterfacePortBase::ChangeUnderMutex(const std::function<void()>& change)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        change();
    }
    EmitCachedValueChanged();
}

sigc::connection HxInterfacePortBase::ConnectToCachedValueChanged(const sigc::slot<void>& slot)
{
    std::lock_guard<std::recursive_mutex> lock(m_EmitLock);
    return m_CachedValueChanged.connect(slot);
}

void HxInterfacePortBase::DisconnectCachedValueChanged(sigc::connection& connection)
{
    std::lock_guard<std::recursive_mutex> lock(m_EmitLock);
    connection.disconnect();
}

void HxInterfacePortBase::EmitCachedValueChanged()
{
    // Recursive, so a slot may connect or disconnect on this thread during the emission.
    std::lock_guard<std::recursive_mutex> lock(m_EmitLock);
    m_CachedValueChanged.emit();
}

bool HxInterfacePortMediator::Update(HxInterfacePortBase* port, const boost::function<bool(HxInterfacePortBase*)>& apply)
{
    return apply(port);
}

void HxInterfacePortMediator::Initialise(HxInterfacePortBase* port,
                                         const boost::function<void(HxInterfacePortBase*)>& refresh)
{
    refresh(port);
}
