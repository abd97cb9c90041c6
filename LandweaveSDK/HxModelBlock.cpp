/*
 * Gives model blocks their common base: port lookup by name, empty defaults for maps and text
 * output, and map questions that are passed up to the parent. The port lists come from other
 * methods; the lookups here only search them.
 */
#include "LandweaveSDK/HxModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxOutputPortBase.h"

#include <cstring>

namespace
{
// Returns the first port with exactly this name, or null for an unknown or null name. The
// comparison is case-sensitive and makes no temporary string.
template <typename Port>
Port* FindPort(const std::vector<Port*>& ports, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const std::size_t length = std::strlen(name);
    for (Port* port : ports)
    {
        const std::string& portName = port->GetName();
        if (portName.size() == length && portName.compare(0, length, name, length) == 0)
            return port;
    }
    return nullptr;
}
} // namespace

HxModelBlock::HxModelBlock(const std::string& xmlId) : m_XmlId(xmlId), m_Parent(nullptr) {}

// A copy is not tracked by the original's connections.
HxModelBlock::HxModelBlock(const HxModelBlock& other)
    : sigc::trackable(), m_XmlId(other.m_XmlId), m_Parent(other.m_Parent)
{
}

// The trackable base is left alone: the target keeps its own connections and does not take over
// those of other.
HxModelBlock& HxModelBlock::operator=(const HxModelBlock& other)
{
    m_XmlId = other.m_XmlId;
    m_Parent = other.m_Parent;
    return *this;
}

HxModelBlock::~HxModelBlock() = default;

HxInputPortBase* HxModelBlock::GetInputPort(const char* name) const
{
    return FindPort(GetInputPorts(), name);
}

HxOutputPortBase* HxModelBlock::GetOutputPort(const char* name) const
{
    return FindPort(GetOutputPorts(), name);
}

HxInterfacePortBase* HxModelBlock::GetInterfacePort(const char* name) const
{
    return FindPort(GetInterfacePorts(), name);
}

void HxModelBlock::RegisterMaps() {}

bool HxModelBlock::HasTextOutput() const
{
    return false;
}

std::vector<std::string> HxModelBlock::GetTextOutputHeaderNames() const
{
    return {};
}

std::vector<std::vector<std::string>> HxModelBlock::GetTextOutputHeaders() const
{
    return {};
}

std::vector<double> HxModelBlock::GetTextOutputData() const
{
    return {};
}

bool HxModelBlock::ShowAllMaps() const
{
    // The question climbs from parent to parent; a block without a parent answers false.
    return m_Parent != nullptr && m_Parent->ShowAllMaps();
}

void HxModelBlock::UpdateMaps()
{
    if (m_Parent != nullptr)
        m_Parent->UpdateMaps();
}
