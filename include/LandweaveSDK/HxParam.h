#pragma once

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxParamMemento.h"
#include "LandweaveSDK/HxParamValueDispatch.h"
#include "LandweaveSDK/HxVar.h"

#include <memory>
#include <type_traits>

/// Whether a parameter is published on an output port of its block.
enum HxOutputPortSelection : int
{
    NoOutputPort = 0,
    OutputPort = 1
};

/// Whether a parameter is exposed to the user interface (and to scenarios) through an interface port.
enum HxInterfacePortSelection : int
{
    NoInterfacePort = 0,
    InterfacePort = 1
};

/// The storage of a parameter's value: the value is the inline member of `HxVar<T>`. The only policy.
template <class T> struct HxStoragePolicyInline
{
};

/// A parameter of a block: a value of type T read from and written to the block's element of the
/// project file (as the child element named by the XML id), optionally published on an output port
/// and exposed to the user interface through an interface port, both named by the XML id.
///
/// A member of the block, constructed in the block's constructor: it registers itself and its ports
/// with the block, so the declaration order of a block's variables is the order of its XML elements,
/// of its output ports and of its interface ports. The block owns the ports. The value functions of
/// T (`OnRead`, `OnWrite`, `CompareParameterValues`, `CopyParameterValue`, `GetExternalFileNames`,
/// `SetExternalFileNames`, `CreateMapElements`) give the type's XML form, equality, copy, files and
/// maps.
template <class T, class StoragePolicy = HxStoragePolicyInline<T>> class HxParam : public HxVar<T>
{
    static_assert(std::is_same<StoragePolicy, HxStoragePolicyInline<T>>::value,
                  "a parameter keeps its value inline");

public:
    HxParam(const char* xmlId, HxElementaryModelBlock& block, HxOutputPortSelection outputSelection,
            HxInterfacePortSelection interfaceSelection, const T& initialValue)
        : HxVar<T>(xmlId, initialValue)
    {
        block.RegisterVariable(*this, true, false);
        if (outputSelection == OutputPort)
        {
            std::unique_ptr<HxOutputPort<T>> port(
                new HxOutputPort<T>(block, this->GetXmlID(), GetVarType(), &this->m_Value));
            block.RegisterOutputPort(port.get());
            port.release();
        }
        if (interfaceSelection == InterfacePort)
        {
            // Makes and restores mementos of this parameter's cached value, one per interface port. A
            // port or memento of another value type raises std::bad_cast instead of being misread.
            class Mediator : public HxInterfacePortBase::HxMementoMediator
            {
            public:
                HxVarMemento* CreateMemento(const HxInterfacePortBase& port) override
                {
                    return new HxParamMemento<T>(
                        dynamic_cast<const HxParamInterfacePort<T>&>(port).GetValue());
                }
                /// A restored value is a user change of the port.
                void SetMemento(HxInterfacePortBase& port, HxVarMemento& memento) override
                {
                    HxParamInterfacePort<T>& typedPort = dynamic_cast<HxParamInterfacePort<T>&>(port);
                    typedPort.SetValue(dynamic_cast<HxParamMemento<T>&>(memento).GetValue());
                }
            };
            // The port owns the mediator from its construction on.
            std::unique_ptr<HxParamInterfacePort<T>> port(
                new HxParamInterfacePort<T>(block, this->GetXmlID(), new Mediator(), &this->m_Value));
            block.RegisterInterfacePort(port.get());
            port.release();
        }
    }

    HxVarType GetVarType() const override { return Parameter; }

    bool OnRead(const xercesc::DOMElement* element) override
    {
        return HxParamValueDispatch::Read(element, this->m_Value);
    }
    bool OnWrite(xercesc::DOMElement* element) const override
    {
        return HxParamValueDispatch::Write(element, this->m_Value);
    }
    LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const override
    {
        return HxParamValueDispatch::FilesOf(this->m_Value);
    }
    bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files) override
    {
        return HxParamValueDispatch::TakeFiles(files, this->m_Value);
    }
    /// Whether `other`, a variable holding a T, holds the same value; a variable of another value type
    /// never does.
    bool IsEqual(const HxVarBase& other) const override
    {
        const HxVar<T>* typedOther = dynamic_cast<const HxVar<T>*>(&other);
        return typedOther != nullptr && HxParamValueDispatch::Equal(this->m_Value, typedOther->GetValue());
    }
    /// The value becomes a deep copy of `source`'s, a parameter holding a T; any other source raises
    /// `std::bad_cast` and leaves the value as it was. Answers true.
    bool CopyValue(const HxVarBase& source) override
    {
        const HxParam& typedSource = dynamic_cast<const HxParam&>(source);
        HxParamValueDispatch::Copy(this->m_Value, typedSource.m_Value);
        return true;
    }
};
