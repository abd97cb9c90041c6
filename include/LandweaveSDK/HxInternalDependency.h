#pragma once

#include <string>

class HxElementaryModelBlock;
class HxInputPortBase;
class HxVarBase;

/// A record that a variable of an elementary block reads one of that block's input ports; lagged
/// means that it reads the input's value of the previous calculation. Composite blocks turn
/// dependencies on inputs they connect into variable relations for the scheduler. The record does
/// not own what it points to.
class HxInternalDependency
{
public:
    HxInternalDependency(const HxElementaryModelBlock* modelBlock, const HxVarBase* variable,
                         const HxInputPortBase* inputPort, bool lagged);
    HxInternalDependency(const HxInternalDependency& other) = default;
    HxInternalDependency& operator=(const HxInternalDependency& other) = default;

    const HxElementaryModelBlock* GetModelBlock() const { return m_ModelBlock; }
    const HxVarBase* GetVariable() const { return m_Variable; }
    const HxInputPortBase* GetInputPort() const { return m_InputPort; }
    bool IsLagged() const { return m_Lagged; }

    void SetInputPort(const HxInputPortBase* inputPort) { m_InputPort = inputPort; }

    /// "block.variable <-- inputBlock.input", followed by "[-1]" when lagged.
    std::string AsStr() const;
    /// The XML id of the block that owns the input port.
    const std::string& GetInputModelBlockName() const;
    const std::string& GetInputPortName() const;

private:
    const HxElementaryModelBlock* m_ModelBlock;
    const HxVarBase* m_Variable;
    const HxInputPortBase* m_InputPort;
    bool m_Lagged;
};
