#pragma once

#include <string>

class HxInputPortBase;
class HxInternalDependency;
class HxOutputPortBase;
class HxVariableRelation;

/// A coupling of one input port to the output port that feeds it, kept by the composite block that
/// holds both ends in its subtree. Either end may be a patch port of a nested composite. The record
/// does not own the ports.
class HxModelConnection
{
public:
    HxModelConnection(HxInputPortBase* inputPort, const HxOutputPortBase* outputPort);
    HxModelConnection(const HxModelConnection& other) = default;
    HxModelConnection& operator=(const HxModelConnection& other) = default;

    HxInputPortBase* GetInputPort() const { return m_InputPort; }
    const HxOutputPortBase* GetOutputPort() const { return m_OutputPort; }

    /// Couples the input port to the output port; a port that cannot be fed by the output raises
    /// `HxConnectionException`.
    void Connect() const;
    /// "inputBlock.input <-- outputBlock.output", with the names of the stored ports.
    std::string AsStr() const;
    /// The names of the stored ports and the XML ids of the blocks that own them; for a patch port,
    /// its joined name and the id of its composite.
    const std::string& GetInputPortName() const;
    const std::string& GetInputModelBlockName() const;
    const std::string& GetOutputPortName() const;
    const std::string& GetOutputModelBlockName() const;

    /// Two connections are equal when they join the same innermost input port to the same innermost
    /// output port, whichever patch ports they name on the way.
    bool operator==(const HxModelConnection& other) const;
    bool operator!=(const HxModelConnection& other) const { return !(*this == other); }

private:
    HxInputPortBase* m_InputPort;
    const HxOutputPortBase* m_OutputPort;
};

/// Whether the connection feeds the input that the dependency reads: the connection's innermost
/// input port is the dependency's input port.
bool CanBeCombined(const HxModelConnection& connection, const HxInternalDependency& dependency);
/// The relation of the dependency's variable on the connection's innermost output port, lagged as the
/// dependency is.
HxVariableRelation Combine(const HxModelConnection& connection, const HxInternalDependency& dependency);
/// Whether the connection's output port is at the same time an input port (a port that passes its
/// input on) and `CanBeCombined` holds.
bool CanBeMerged(const HxModelConnection& connection, const HxInternalDependency& dependency);
/// Lets the dependency read the connection's output port taken as an input port, so that it can be
/// followed further up.
void Merge(const HxModelConnection& connection, HxInternalDependency& dependency);
