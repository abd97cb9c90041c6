#pragma once

#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxParamValueDispatch.h"

#include <string>
#include <vector>

/// The user interface's handle on a variable of type T: a cached copy of the variable's value with
/// a mark of a pending user change. The parameter port and the accumulating-variable port share it
/// and differ only by type.
///
/// The user interface reads the cache with `GetValue` and changes it with `SetValue`; the simulation
/// takes a pending change over with `ApplyToModel` while the model controller holds
/// `HxInterfacePortBase::m_Mutex`, and refreshes the cache from the variable with `UpdateFromModel`.
/// `SetValue` and `UpdateFromModel` take the mutex themselves, so a caller that holds it must not call
/// them; `m_CachedValueChanged` fires after the mutex is released. Owned and deleted by the block;
/// the variable's value must outlive the port's use.
template <class T> class HxCachedValueInterfacePort : public HxInterfacePortBase
{
public:
    /// Takes ownership of `mediator`; the cache starts as a copy of `*modelValue` without a pending
    /// change. `modelValue` is the variable's value (not owned).
    HxCachedValueInterfacePort(const HxModelBlock& modelBlock, const std::string& name,
                               HxMementoMediator* mediator, T* modelValue)
        : HxInterfacePortBase(modelBlock, name, mediator), m_Cache{NoChange, *modelValue},
          m_ModelValue(modelValue)
    {
    }

    /// Only the owning block deletes a port it holds; the parameter's constructor deletes one the
    /// block could not take.
    ~HxCachedValueInterfacePort() override = default;

    /// The cached value, read without a lock.
    const T& GetValue() const { return m_Cache.value; }

    /// A user change: under the mutex the cache takes `value` and becomes pending; after releasing the
    /// mutex `m_CachedValueChanged` fires, also when the value equals the cache. When the copy throws,
    /// nothing becomes pending and nothing fires.
    void SetValue(const T& value)
    {
        ChangeUnderMutex(
            [this, &value]
            {
                m_Cache.value = value;
                m_Cache.state = Changed;
            });
    }

    /// Under the mutex, copies the parameter's value into the cache unless a user change is pending;
    /// when it copied, fires `m_CachedValueChanged` after releasing the mutex.
    void UpdateFromModel()
    {
        RefreshUnderMutex(
            [this]
            {
                if (m_Cache.state != NoChange)
                    return false;
                HxParamValueDispatch::Copy(m_Cache.value, *m_ModelValue);
                return true;
            });
    }

    /// When a user change is pending, copies the cache into the parameter, clears the mark and answers
    /// true; otherwise answers false and leaves the parameter alone. Takes no lock and fires nothing:
    /// the caller holds the mutex.
    bool ApplyToModel()
    {
        if (m_Cache.state == NoChange)
            return false;
        HxParamValueDispatch::Copy(*m_ModelValue, m_Cache.value);
        m_Cache.state = NoChange;
        return true;
    }

    void RefreshCachedValue() override { UpdateFromModel(); }
    bool ApplyCachedValue() override { return ApplyToModel(); }

    /// The maps in the cached value, editable and not calculated, labelled with the port's name.
    std::vector<HxMapElement*> CreateMapElements() override
    {
        return HxParamValueDispatch::MapsOf(m_Cache.value, GetName(), HxMapElementFlags::OfInterfacePort());
    }

private:
    enum CacheState : unsigned char
    {
        NoChange = 0,
        Changed = 2
    };

    struct Cache
    {
        CacheState state;
        T value;
    };

    Cache m_Cache;
    T* m_ModelValue;
};

/// The user interface's handle on a parameter of type T. Made by the parameter's constructor.
template <class T> class HxParamInterfacePort : public HxCachedValueInterfacePort<T>
{
public:
    using HxCachedValueInterfacePort<T>::HxCachedValueInterfacePort;
};

/// The user interface's handle on an accumulating variable of type T (a raster map or a list of
/// raster maps): the value it starts a run with, as the parameter port keeps it.
template <class T> class HxAccumulatingVarInterfacePort : public HxCachedValueInterfacePort<T>
{
public:
    using HxCachedValueInterfacePort<T>::HxCachedValueInterfacePort;
};
