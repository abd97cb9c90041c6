/*
 * Records what a variable of an elementary block is computed from: an input port, or the output
 * port that feeds it once a connection has been followed. The records delete none of the objects
 * they point to, so block, variable and port must outlive them.
 */
#include "LandweaveSDK/HxInternalDependency.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxVariableRelation.h"
#include "LandweaveSDK/HxVarBase.h"

HxInternalDependency::HxInternalDependency(const HxElementaryModelBlock* modelBlock, const HxVarBase* variable,
                                           const HxInputPortBase* inputPort, bool lagged)
    : m_ModelBlock(modelBlock), m_Variable(variable), m_InputPort(inputPort), m_Lagged(lagged)
{
}

std::string HxInternalDependency::AsStr() const
{
    // Variable h in block B1 with a lagged input q reads "B1.h <-- B1.q[-1]", given that the port
    // reports B1 as its block name.
    std::string text = m_ModelBlock->GetXmlID() + "." + m_Variable->GetXmlID() + " <-- " + GetInputModelBlockName() +
                       "." + GetInputPortName();
    if (m_Lagged)
        text += "[-1]";
    return text;
}

const std::string& HxInternalDependency::GetInputModelBlockName() const
{
    return m_InputPort->GetModelBlockName();
}

const std::string& HxInternalDependency::GetInputPortName() const
{
    return m_InputPort->GetName();
}

// An empty record has no block, variable or port, so AsStr must not be called before a full one is
// assigned.
HxVariableRelation::HxVariableRelation() : m_ModelBlock(nullptr), m_Variable(nullptr), m_OutputPort(nullptr), m_Lagged(false)
{
}

HxVariableRelation::HxVariableRelation(const HxElementaryModelBlock* modelBlock, const HxVarBase* variable,
                                       const HxOutputPortBase* outputPort, bool lagged)
    : m_ModelBlock(modelBlock), m_Variable(variable), m_OutputPort(outputPort), m_Lagged(lagged)
{
}

std::string HxVariableRelation::AsStr() const
{
    std::string text = m_ModelBlock->GetXmlID() + "." + m_Variable->GetXmlID() + " <-- " +
                       m_OutputPort->GetModelBlockName() + "." + m_OutputPort->GetName();
    if (m_Lagged)
        text += "[-1]";
    return text;
}
