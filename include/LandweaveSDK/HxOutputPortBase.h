#pragma once

#include "LandweaveSDK/HxPort.h"
#include "LandweaveSDK/HxVarType.h"

#include <sigc++/signal.h>

#include <vector>

class HxMapElement;

/// An output of a block: publishes one of the block's variables to connected input ports and to
/// observers.
///
/// The owning block fires `m_ValueChanged` after the phase that computed the variable
/// (`HxElementaryModelBlock::FireOutputPortSignals`), on the simulation worker thread: observers on
/// the window thread must hand the notice over themselves. The block owns its output ports.
class HxOutputPortBase : public virtual HxPort
{
public:
    using Signal = sigc::signal<void, const HxOutputPortBase&>;

    HxOutputPortBase(const HxModelBlock& modelBlock, const std::string& name, HxVarType varType);
    /// The copy shares both signals (and their connections) with `other`.
    HxOutputPortBase(const HxOutputPortBase& other);
    /// Fires `m_Destroyed` with the port, while its name and block can still be read, then tears the
    /// signals down.
    ~HxOutputPortBase() override;

    HxVarType GetVarType() const { return m_VarType; }

    /// New map elements that show the port's value; the caller owns them.
    virtual std::vector<HxMapElement*> CreateMapElements() const = 0;

    /// Fired with the port after the variable behind it was computed.
    Signal m_ValueChanged;
    /// Fired with the port when it is destroyed.
    Signal m_Destroyed;

private:
    HxVarType m_VarType;
};
