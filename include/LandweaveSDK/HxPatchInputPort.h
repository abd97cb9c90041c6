#pragma once

#include "LandweaveSDK/HxInputPortBase.h"

class HxCompositeModelBlock;

/// An input port of a composite block that stands for an input port of a block inside it.
///
/// It is named by the inner port's block id, "." and the inner port's name, so a patch port of a
/// patch port carries the whole path below its owner ("B.A.in"). `Connect`, `Disconnect` and
/// `OutputPort` forward to the inner port. The composite owns its patch ports; the inner port is not
/// owned and must outlive the patch port.
class HxPatchInputPort : public HxInputPortBase
{
public:
    /// `owner` is the composite block that shows the inner port.
    HxPatchInputPort(const HxCompositeModelBlock& owner, HxInputPortBase& innerPort);
    HxPatchInputPort(const HxPatchInputPort& other);
    ~HxPatchInputPort() override;

    void Connect(const HxOutputPortBase& outputPort) override;
    void Disconnect() override;
    const HxOutputPortBase* OutputPort() const override;

    HxInputPortBase* GetInputPort() const { return m_InputPort; }
    void SetInputPort(HxInputPortBase& innerPort) { m_InputPort = &innerPort; }

private:
    HxInputPortBase* m_InputPort;
};

/// The port that `port` stands for at the end of a chain of patch input ports; a port that is no
/// patch port is its own innermost port. Null gives null.
HxInputPortBase* GetInnermostInputPort(HxInputPortBase* port);
const HxInputPortBase* GetInnermostInputPort(const HxInputPortBase* port);
