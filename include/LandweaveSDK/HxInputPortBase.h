#pragma once

#include "LandweaveSDK/HxPort.h"

class HxOutputPortBase;

/// An input of a block, coupled to one output port of another block and read through it.
///
/// Input ports are members of the block that reads them; the block lists them in its registry.
/// A concrete port that cannot be fed by an output port raises `HxConnectionException` from
/// `Connect`, with the reason as its text.
class HxInputPortBase : public virtual HxPort
{
public:
    HxInputPortBase(const HxModelBlock& modelBlock, const std::string& name);
    HxInputPortBase(const HxInputPortBase& other);
    ~HxInputPortBase() override;

    /// Couples this input to `outputPort`: afterwards `OutputPort()` answers it.
    virtual void Connect(const HxOutputPortBase& outputPort) = 0;
    /// Undoes the coupling: afterwards `OutputPort()` answers null.
    virtual void Disconnect() = 0;
    /// The output port this input is coupled to, or null.
    virtual const HxOutputPortBase* OutputPort() const = 0;
};
