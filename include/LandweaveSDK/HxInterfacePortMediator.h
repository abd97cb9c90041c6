#pragma once

#include <boost/function.hpp>

class HxInterfacePortBase;

/// A third party in the exchange between blocks and the user interface.
///
/// Blocks never call an interface port's `RefreshCachedValue` or `ApplyCachedValue` directly: they
/// hand the port and the operation to a mediator, which may record the change before it calls the
/// operation. The scenario manager derives from it. This base calls the operation and nothing
/// more. It has no virtual destructor: it is never deleted through this base.
class HxInterfacePortMediator
{
public:
    HxInterfacePortMediator() = default;
    HxInterfacePortMediator(const HxInterfacePortMediator&) = default;
    HxInterfacePortMediator& operator=(const HxInterfacePortMediator&) = default;

    /// Takes a pending change of `port` over; answers `apply(port)`.
    virtual bool Update(HxInterfacePortBase* port, const boost::function<bool(HxInterfacePortBase*)>& apply);
    /// Brings `port`'s cached copy up to date; calls `refresh(port)`.
    virtual void Initialise(HxInterfacePortBase* port, const boost::function<void(HxInterfacePortBase*)>& refresh);
};
