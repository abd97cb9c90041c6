#pragma once

#include "LandweaveSDK/HxOutputPortBase.h"

/// An output port of a composite block that stands for an output port of a block inside it.
///
/// It takes the inner port's variable type and forwards `CreateMapElements` to it. It never fires
/// its own signals: observers connect to the innermost port. The composite owns its patch ports; the
/// inner port is not owned and must outlive the patch port.
class HxPatchOutputPort : public HxOutputPortBase
{
public:
    /// Named by the inner port's block id, "." and the inner port's name.
    HxPatchOutputPort(const HxModelBlock& owner, const HxOutputPortBase& innerPort);
    HxPatchOutputPort(const HxModelBlock& owner, const HxOutputPortBase& innerPort, const std::string& name);
    HxPatchOutputPort(const HxPatchOutputPort& other);
    ~HxPatchOutputPort() override;

    std::vector<HxMapElement*> CreateMapElements() const override;

    const HxOutputPortBase* GetOutputPort() const { return m_OutputPort; }
    void SetOutputPort(const HxOutputPortBase& innerPort) { m_OutputPort = &innerPort; }

private:
    const HxOutputPortBase* m_OutputPort;
};

/// The port that `port` stands for at the end of a chain of patch output ports; a port that is no
/// patch port is its own innermost port. Null gives null.
const HxOutputPortBase* GetInnermostOutputPort(const HxOutputPortBase* port);
