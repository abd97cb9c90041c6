/*
 * Links an output port to an input port and works out what such links imply for dependencies
 * inside model blocks. A connection holds two port pointers, and its names are read from the ports
 * on request. The free functions take a connection plus an internal dependency that starts at the
 * same input port, and either produce a variable relation or move the dependency upstream. The
 * exception reports a port pair in the same way.
 */
#include "LandweaveSDK/HxModelConnection.h"
#include "LandweaveSDK/HxConnectionException.h"
#include "LandweaveSDK/HxInternalDependency.h"
#include "LandweaveSDK/HxPatchInputPort.h"
#include "LandweaveSDK/HxPatchOutputPort.h"
#include "LandweaveSDK/HxVariableRelation.h"

HxModelConnection::HxModelConnection(HxInputPortBase* inputPort, const HxOutputPortBase* outputPort)
    : m_InputPort(inputPort), m_OutputPort(outputPort)
{
}

// Constructing the object links nothing; the input port changes only here, which const permits
// because it is reached through a pointer.
void HxModelConnection::Connect() const
{
    m_InputPort->Connect(*m_OutputPort);
}

std::string HxModelConnection::AsStr() const
{
    // Data flows right to left: output y of block b feeding input u of block a gives "a.u <--
    // b.y".
    return GetInputModelBlockName() + "." + GetInputPortName() + " <-- " + GetOutputModelBlockName() + "." +
           GetOutputPortName();
}

const std::string& HxModelConnection::GetInputPortName() const
{
    return m_InputPort->GetName();
}

const std::string& HxModelConnection::GetInputModelBlockName() const
{
    return m_InputPort->GetModelBlockName();
}

const std::string& HxModelConnection::GetOutputPortName() const
{
    return m_OutputPort->GetName();
}

const std::string& HxModelConnection::GetOutputModelBlockName() const
{
    return m_OutputPort->GetModelBlockName();
}

// Ports are compared after resolving to the innermost one, so connections made at different
// nesting levels can be equal.
bool HxModelConnection::operator==(const HxModelConnection& other) const
{
    return GetInnermostInputPort(m_InputPort) == GetInnermostInputPort(other.m_InputPort) &&
           GetInnermostOutputPort(m_OutputPort) == GetInnermostOutputPort(other.m_OutputPort);
}

bool CanBeCombined(const HxModelConnection& connection, const HxInternalDependency& dependency)
{
    // Only the connection's side is resolved, so the dependency must already hold an innermost
    // port to match.
    return GetInnermostInputPort(static_cast<const HxInputPortBase*>(connection.GetInputPort())) ==
           dependency.GetInputPort();
}

// Does not check the match itself; call CanBeCombined first.
HxVariableRelation Combine(const HxModelConnection& connection, const HxInternalDependency& dependency)
{
    return HxVariableRelation(dependency.GetModelBlock(), dependency.GetVariable(),
                              GetInnermostOutputPort(connection.GetOutputPort()), dependency.IsLagged());
}

bool CanBeMerged(const HxModelConnection& connection, const HxInternalDependency& dependency)
{
    // The cast succeeds only when the source is also an input port, so the dependency can continue
    // from there.
    return dynamic_cast<const HxInputPortBase*>(connection.GetOutputPort()) != nullptr &&
           CanBeCombined(connection, dependency);
}

// Requires CanBeMerged to be true, otherwise the cast yields null and that is stored.
void Merge(const HxModelConnection& connection, HxInternalDependency& dependency)
{
    dependency.SetInputPort(dynamic_cast<const HxInputPortBase*>(connection.GetOutputPort()));
}

// Keeps the ports' addresses, so both ports must outlive the exception for the getters to work.
HxConnectionException::HxConnectionException(const HxInputPortBase& inputPort,
                                             const HxOutputPortBase& outputPort, const std::string& reason)
    : std::runtime_error(reason), m_InputPort(&inputPort), m_OutputPort(&outputPort)
{
}

HxConnectionException::~HxConnectionException() = default;

const std::string& HxConnectionException::GetInputPortName() const
{
    return m_InputPort->GetName();
}

const std::string& HxConnectionException::GetInputModelBlockName() const
{
    return m_InputPort->GetModelBlockName();
}

const std::string& HxConnectionException::GetOutputPortName() const
{
    return m_OutputPort->GetName();
}

const std::string& HxConnectionException::GetOutputModelBlockName() const
{
    return m_OutputPort->GetModelBlockName();
}
