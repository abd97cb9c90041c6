#include "LandweaveSDK/HxPort.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxModelBlock.h"
#include "LandweaveSDK/HxOutputPortBase.h"

HxPort::HxPort(const HxModelBlock& modelBlock, const std::string& name) : m_ModelBlock(&modelBlock), m_Name(name) {}

HxPort::HxPort(const HxPort& other) = default;

HxPort::~HxPort() = default;

const std::string& HxPort::GetModelBlockName() const
{
    return m_ModelBlock->GetXmlID();
}

HxInputPortBase::HxInputPortBase(const HxModelBlock& modelBlock, const std::string& name) : HxPort(modelBlock, name)
{
}

HxInputPortBase::HxInputPortBase(const HxInputPortBase& other) : HxPort(other) {}

HxInputPortBase::~HxInputPortBase() = default;

HxOutputPortBase::HxOutputPortBase(const HxModelBlock& modelBlock, const std::string& name, HxVarType varType)
    : HxPort(modelBlock, name), m_VarType(varType)
{
}

// sigc++ signals are handles: copying one shares the connections of the original.
HxOutputPortBase::HxOutputPortBase(const HxOutputPortBase& other)
    : HxPort(other), m_ValueChanged(other.m_ValueChanged), m_Destroyed(other.m_Destroyed), m_VarType(other.m_VarType)
{
}

HxOutputPortBase::~HxOutputPortBase()
{
    // The virtual base HxPort is destroyed after this body, so observers can still read the name
    // and the block while they drop their references.
    m_Destroyed.emit(*this);
}
