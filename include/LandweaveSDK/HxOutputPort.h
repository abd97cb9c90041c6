#pragma once

#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxParamValueDispatch.h"

#include <string>
#include <vector>

/// The output port of a variable holding a T: publishes the variable's value under the variable's XML
/// id, without copying it.
///
/// Made by the variable's constructor and owned by the block, which deletes it after the variable is
/// gone: listeners of `m_Destroyed` must not read the value. `GetValue` takes no lock; listeners of
/// `m_ValueChanged` run on the simulation worker right after the phase that computed the value.
template <class T> class HxOutputPort : public HxOutputPortBase
{
public:
    /// `value` is the variable's value (not owned); `varType` the variable's kind.
    HxOutputPort(const HxModelBlock& modelBlock, const std::string& name, HxVarType varType, const T* value)
        : HxPort(modelBlock, name), HxOutputPortBase(modelBlock, name, varType), m_Value(value)
    {
    }

    /// The variable's current value.
    const T& GetValue() const { return *m_Value; }

    /// The maps in the value, calculated and not editable, labelled with the port's name.
    std::vector<HxMapElement*> CreateMapElements() const override
    {
        return HxParamValueDispatch::MapsOf(*m_Value, GetName(), HxMapElementFlags::OfOutputPort());
    }

private:
    const T* m_Value;
};
