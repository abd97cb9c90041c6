/*
 * Lets a composite block expose ports of the blocks inside it by forwarding to them. A patch port
 * holds a pointer to an inner port, which may itself be a patch, and passes coupling calls or map
 * element creation down that chain. The inner port must therefore outlive its patches.
 */
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxPatchInputPort.h"
#include "LandweaveSDK/HxPatchOutputPort.h"

namespace
{
// An inner port "Flow" of block "River" gives "River.Flow".
std::string PatchName(const HxPort& innerPort)
{
    return innerPort.GetModelBlockName() + "." + innerPort.GetName();
}
} // namespace

HxPatchInputPort::HxPatchInputPort(const HxCompositeModelBlock& owner, HxInputPortBase& innerPort)
    : HxPort(owner, PatchName(innerPort)), HxInputPortBase(owner, PatchName(innerPort)), m_InputPort(&innerPort)
{
}

// `HxPort` is named here because a virtual base is constructed by the most derived class; the copy
// forwards to the same inner port.
HxPatchInputPort::HxPatchInputPort(const HxPatchInputPort& other)
    : HxPort(other), HxInputPortBase(other), m_InputPort(other.m_InputPort)
{
}

HxPatchInputPort::~HxPatchInputPort() = default;

void HxPatchInputPort::Connect(const HxOutputPortBase& outputPort)
{
    // The patch records no coupling itself, so patches sharing an inner port also share its
    // connection.
    m_InputPort->Connect(outputPort);
}

void HxPatchInputPort::Disconnect()
{
    m_InputPort->Disconnect();
}

const HxOutputPortBase* HxPatchInputPort::OutputPort() const
{
    return m_InputPort->OutputPort();
}

HxInputPortBase* GetInnermostInputPort(HxInputPortBase* port)
{
    // Null fails the cast too, so a null port comes back as null.
    while (const auto* patch = dynamic_cast<const HxPatchInputPort*>(port))
        port = patch->GetInputPort();
    return port;
}

const HxInputPortBase* GetInnermostInputPort(const HxInputPortBase* port)
{
    return GetInnermostInputPort(const_cast<HxInputPortBase*>(port));
}

HxPatchOutputPort::HxPatchOutputPort(const HxModelBlock& owner, const HxOutputPortBase& innerPort)
    : HxPatchOutputPort(owner, innerPort, PatchName(innerPort))
{
}

HxPatchOutputPort::HxPatchOutputPort(const HxModelBlock& owner, const HxOutputPortBase& innerPort,
                                     const std::string& name)
    : HxPort(owner, name), HxOutputPortBase(owner, name, innerPort.GetVarType()), m_OutputPort(&innerPort)
{
}

HxPatchOutputPort::HxPatchOutputPort(const HxPatchOutputPort& other)
    : HxPort(other), HxOutputPortBase(other), m_OutputPort(other.m_OutputPort)
{
}

HxPatchOutputPort::~HxPatchOutputPort() = default;

std::vector<HxMapElement*> HxPatchOutputPort::CreateMapElements() const
{
    return m_OutputPort->CreateMapElements();
}

const HxOutputPortBase* GetInnermostOutputPort(const HxOutputPortBase* port)
{
    // With a patch around a patch around a plain port, two casts succeed and the third ends the
    // walk.
    while (const auto* patch = dynamic_cast<const HxPatchOutputPort*>(port))
        port = patch->GetOutputPort();
    return port;
}
