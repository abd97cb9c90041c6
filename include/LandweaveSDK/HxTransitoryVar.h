#pragma once

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxVar.h"

#include <memory>
#include <stdexcept>

/// A variable that the block computes in its transitory phase, published on an output port named by
/// the XML id. It is not stored: it reads and writes no XML, has no external files, equals nothing
/// and cannot take another variable's value.
///
/// A member of the block, constructed in the block's constructor; it registers itself and its output
/// port (owned by the block) in declaration order.
template <class T> class HxTransitoryVar : public HxVar<T>
{
public:
    HxTransitoryVar(const char* xmlId, HxElementaryModelBlock& block, const T& initialValue)
        : HxVar<T>(xmlId, initialValue)
    {
        block.RegisterVariable(*this, false, false);
        std::unique_ptr<HxOutputPort<T>> port(
            new HxOutputPort<T>(block, this->GetXmlID(), GetVarType(), &this->m_Value));
        block.RegisterOutputPort(port.get());
        port.release();
    }

    HxVarType GetVarType() const override { return Transitory; }
    bool OnRead(const xercesc::DOMElement*) override { return false; }
    bool OnWrite(xercesc::DOMElement*) const override { return false; }
    bool IsEqual(const HxVarBase&) const override { return false; }
    /// Always raises `std::logic_error`: only parameters take values over.
    bool CopyValue(const HxVarBase&) override
    {
        throw std::logic_error("Transitory variable is not a parameter.");
    }
};
