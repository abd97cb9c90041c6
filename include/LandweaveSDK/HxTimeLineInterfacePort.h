#pragma once

#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxParamValueDispatch.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <map>
#include <string>
#include <vector>

// How a time line of maps gives a value between its moments. These name the kind of a time line in
// its port's type; the ports themselves look moments up exactly.

/// The value of the latest moment at or before the time.
template <class M> struct HxLastValueInterpolation
{
};

/// Cells of raster maps of cell type C extrapolated linearly from the two nearest moments.
template <class C> struct HxRasterMapLinearExtrapolation
{
};

/// Raster maps of cell type C that stay unloaded until a moment is asked for.
template <class C> struct HxRasterMapUnloadedInterpolation
{
};

/// Lists of maps M, item by item.
template <class M> struct HxVectorInterpolation
{
};

/// The user interface's handle on a time line of values T (a raster map, or a list of raster maps)
/// interpolated by P: a cached copy of the moments and their values with a mark of a pending user
/// change.
///
/// The cache is read with `GetValue` and `Find` while holding `HxInterfacePortBase::m_Mutex` (the
/// simulation refreshes it on its own thread) and changed with `SetValue` and `SetValueAt`, which take
/// the mutex themselves and fire `m_CachedValueChanged` after releasing it. The simulation takes a
/// pending change over with `ApplyCachedValue` while it holds the mutex. Owned and deleted by the
/// block; the variable's time line must outlive the port's use.
template <class T, class P> class HxTimeLineInterfacePort : public HxInterfacePortBase
{
public:
    using TimeLine = std::map<boost::posix_time::ptime, T>;

    /// Takes ownership of `mediator`; the cache starts as a copy of `*modelValue` without a pending
    /// change. `modelValue` is the variable's time line (not owned).
    HxTimeLineInterfacePort(const HxModelBlock& modelBlock, const std::string& name,
                            HxMementoMediator* mediator, TimeLine* modelValue)
        : HxInterfacePortBase(modelBlock, name, mediator), m_Cache(*modelValue), m_ModelValue(modelValue)
    {
    }

    ~HxTimeLineInterfacePort() override = default;

    /// The cached time line.
    const TimeLine& GetValue() const { return m_Cache; }
    /// The value at exactly `time`, or null.
    const T* Find(const boost::posix_time::ptime& time) const
    {
        const auto found = m_Cache.find(time);
        return found != m_Cache.end() ? &found->second : nullptr;
    }

    /// A user change of the whole time line.
    void SetValue(const TimeLine& value)
    {
        ChangeUnderMutex(
            [this, &value]
            {
                m_Cache = value;
                m_Pending = true;
            });
    }

    /// A user change of one moment: replaces the value at `time` (answers true) or inserts it
    /// (answers false). When the copy throws, nothing changes and nothing fires.
    bool SetValueAt(const boost::posix_time::ptime& time, const T& value)
    {
        bool replaced = false;
        ChangeUnderMutex(
            [this, &time, &value, &replaced]
            {
                const auto found = m_Cache.find(time);
                if (found != m_Cache.end())
                {
                    found->second = value;
                    replaced = true;
                }
                else
                    m_Cache.emplace(time, value);
                m_Pending = true;
            });
        return replaced;
    }

    void RefreshCachedValue() override
    {
        RefreshUnderMutex(
            [this]
            {
                if (m_Pending)
                    return false;
                m_Cache = *m_ModelValue;
                return true;
            });
    }

    bool ApplyCachedValue() override
    {
        if (!m_Pending)
            return false;
        *m_ModelValue = m_Cache;
        m_Pending = false;
        return true;
    }

    /// The maps of every moment, editable and not calculated, labelled with the port's name; each
    /// element's map id carries its moment as the time.
    std::vector<HxMapElement*> CreateMapElements() override
    {
        std::vector<HxMapElement*> elements;
        try
        {
            for (const auto& [time, value] : m_Cache)
            {
                const HxMapElement::MapID id(GetName(), -1, time);
                const std::vector<HxMapElement*> moment =
                    HxParamValueDispatch::MapsOf(value, GetName(), id, HxMapElementFlags::OfInterfacePort());
                elements.insert(elements.end(), moment.begin(), moment.end());
            }
        }
        catch (...)
        {
            for (HxMapElement* element : elements)
                delete element;
            throw;
        }
        return elements;
    }

private:
    TimeLine m_Cache;
    bool m_Pending = false;
    TimeLine* m_ModelValue;
};
