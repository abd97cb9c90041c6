#pragma once

#include "LandweaveSDK/HxPort.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <mutex>
#include <vector>

class HxElementaryModelBlock;
class HxMapElement;
class HxVarMemento;

/// The user interface's handle on one parameter of a running model.
///
/// A concrete port keeps a cached copy of the parameter and a pending mark. The user interface reads
/// and writes the cached copy only while it holds `m_Mutex`, the one lock of the whole process
/// between the user interface and the simulation; the simulation takes a pending change over with
/// `ApplyCachedValue` while the model controller holds the same mutex. The mutex is not recursive:
/// code that holds it must not call `RefreshCachedValue`. `m_CachedValueChanged` is always fired
/// after the mutex is released, so its slots may take the mutex.
///
/// The signal fires on whichever thread changed the cache (the simulation worker, the window thread),
/// one emission at a time per port, since the signal's own bookkeeping is not safe from two threads at
/// once. A listener that may come while another thread fires the port connects through
/// `ConnectToCachedValueChanged`, which waits for the emission under way.
///
/// The block owns its interface ports and is the only one that deletes them. Each port owns the
/// memento mediator it was constructed with, through which scenarios save and restore the value.
class HxInterfacePortBase : public HxPort
{
public:
    /// Makes and applies mementos of one port's parameter; one per port, of the parameter's type.
    class HxMementoMediator
    {
    public:
        HxMementoMediator() = default;
        HxMementoMediator(const HxMementoMediator&) = default;
        HxMementoMediator& operator=(const HxMementoMediator&) = default;
        virtual ~HxMementoMediator();

        /// A new memento of `port`'s value; the caller owns it.
        virtual HxVarMemento* CreateMemento(const HxInterfacePortBase& port) = 0;
        /// Gives `memento`'s value to `port`.
        virtual void SetMemento(HxInterfacePortBase& port, HxVarMemento& memento) = 0;
    };

    HxInterfacePortBase(const HxInterfacePortBase&) = delete;
    HxInterfacePortBase& operator=(const HxInterfacePortBase&) = delete;

protected:
    /// Only the owning block deletes an interface port. Deletes the mediator, then fires
    /// `m_Destroyed` with the port.
    ~HxInterfacePortBase() override;

public:
    /// Under `m_Mutex`, copies the parameter's value into the cached copy unless a change of the
    /// user interface is pending; after releasing the mutex, fires `m_CachedValueChanged` when it
    /// copied.
    virtual void RefreshCachedValue() = 0;
    /// When a change is pending, copies the cached value into the parameter, clears the pending mark
    /// and answers true; otherwise answers false. The caller holds `m_Mutex`.
    virtual bool ApplyCachedValue() = 0;
    /// New map elements showing the parameter; the caller owns them.
    virtual std::vector<HxMapElement*> CreateMapElements() = 0;

    /// A new memento of this port's parameter, made by the mediator; the caller owns it.
    HxVarMemento* CreateMemento() const;
    /// Has the mediator put `memento`'s value back into this port's parameter.
    void SetMemento(HxVarMemento& memento);

    /// Fired whenever the cached copy changes, never while `m_Mutex` is held by the firing code.
    sigc::signal<void> m_CachedValueChanged;
    /// Connects `slot` to `m_CachedValueChanged` while no other thread fires it. The caller must not
    /// hold `m_Mutex`, which a slot under way may be waiting for. The connection is for the port's
    /// lifetime: a listener that may go while the port fires does not cut it but outlives it through
    /// a slot that no longer reaches it.
    sigc::connection ConnectToCachedValueChanged(const sigc::slot<void>& slot);
    /// Cuts a connection made by `ConnectToCachedValueChanged` once no other thread fires the signal;
    /// a slot under way on another thread ends first. Only for a listener that goes while the port
    /// lives: the port's destruction ends the connection by itself.
    void DisconnectCachedValueChanged(sigc::connection& connection);
    /// Fired with the port when it is destroyed, after its mediator is gone.
    sigc::signal<void, const HxInterfacePortBase&> m_Destroyed;

    /// The one lock between the user interface and the simulation, shared by all interface ports.
    static std::mutex m_Mutex;

protected:
    /// Takes ownership of `mediator`.
    HxInterfacePortBase(const HxModelBlock& modelBlock, const std::string& name, HxMementoMediator* mediator);
    /// The frame of `RefreshCachedValue` for concrete ports: runs `copyUnlessPending` under
    /// `m_Mutex`, and after releasing it fires `m_CachedValueChanged` when `copyUnlessPending`
    /// answered true. The mutex is released also when `copyUnlessPending` throws.
    void RefreshUnderMutex(const std::function<bool()>& copyUnlessPending);
    /// The frame of a user-interface change for concrete ports: runs `change` (which sets the cached
    /// copy and the pending mark) under `m_Mutex`, then fires `m_CachedValueChanged` after releasing
    /// it. Nothing fires when `change` throws.
    void ChangeUnderMutex(const std::function<void()>& change);

private:
    friend class HxElementaryModelBlock;

    /// Fires `m_CachedValueChanged` under `m_EmitLock`.
    void EmitCachedValueChanged();

    HxMementoMediator* m_MementoMediator;
    /// Held while `m_CachedValueChanged` fires and while a listener connects; a slot may change the
    /// port again (or connect) on its own thread.
    std::recursive_mutex m_EmitLock;
};
