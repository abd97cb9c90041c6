#pragma once

#include "LandweaveMFCUISDK/HxRelay.h"

#include <boost/function.hpp>
#include <sigc++/trackable.h>

#include <memory>
#include <string>
#include <vector>

class HxInterfacePortBase;

/// A text-based view of one interface port for the controls of the library: the control installs
/// its refresh as `m_ChangedCallback`, which runs when the port's cached value changes, on whatever
/// thread changed it. The port's signal reaches the view through a relay, so a view deleted on the
/// window thread while a worker fires the signal is reached no more, and its connection is never cut
/// while the worker may emit. Copies take the callback and the flag, never connections.
class HxParameterInterface : public sigc::trackable
{
public:
    HxParameterInterface();
    HxParameterInterface(const HxParameterInterface& other);
    HxParameterInterface& operator=(const HxParameterInterface& other);
    /// Cuts the port's relay first: a change under way on another thread is waited for, and none
    /// starts afterwards.
    virtual ~HxParameterInterface();

    /// Sets `m_ChangedCallback` (and the flag) while no change is being delivered: for a view whose
    /// port may already fire on another thread.
    void SetChangedCallback(boost::function<void()> callback);
    void SetSuppressChangedCallback(bool suppress);

    /// Called on a change of the port's cached value unless `m_SuppressChangedCallback` is set.
    boost::function<void()> m_ChangedCallback;
    /// Keeps the echo of the view's own writes from the control.
    bool m_SuppressChangedCallback = false;

protected:
    /// Links the port's cached-value-changed signal to `OnCachedValueChanged` of this view.
    void ConnectToCachedValueChangedSignal(HxInterfacePortBase& port);
    void OnCachedValueChanged();

private:
    std::unique_ptr<LandweaveMFCUISDK::HxRelay> m_PortRelay;
};

/// A choice among options: their texts in display order, the position of the current one, and the
/// choice of another by its position.
class HxEnumParameterInterface : public HxParameterInterface
{
public:
    virtual std::vector<std::string> GetOptions() = 0;
    virtual int GetIndex() = 0;
    virtual void SetIndex(int index) = 0;
};
