#pragma once

#include <string>

class HxElementaryModelBlock;
class HxModelBlockScheduler;
class HxOutputPortBase;
class HxVarBase;

/// An edge for the scheduler: a variable of an elementary block depends on an output port (the
/// innermost one), lagged or not. The record does not own what it points to.
class HxVariableRelation
{
public:
    HxVariableRelation(const HxElementaryModelBlock* modelBlock, const HxVarBase* variable,
                       const HxOutputPortBase* outputPort, bool lagged);
    HxVariableRelation(const HxVariableRelation& other) = default;
    HxVariableRelation& operator=(const HxVariableRelation& other) = default;

    const HxElementaryModelBlock* GetModelBlock() const { return m_ModelBlock; }
    const HxVarBase* GetVariable() const { return m_Variable; }
    const HxOutputPortBase* GetOutputPort() const { return m_OutputPort; }
    bool IsLagged() const { return m_Lagged; }

    /// "block.variable <-- outputBlock.output", followed by "[-1]" when lagged.
    std::string AsStr() const;

private:
    friend class HxModelBlockScheduler;
    /// No relation: every pointer null.
    HxVariableRelation();

    const HxElementaryModelBlock* m_ModelBlock;
    const HxVarBase* m_Variable;
    const HxOutputPortBase* m_OutputPort;
    bool m_Lagged;
};
