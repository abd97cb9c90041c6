#pragma once

#include "LandweaveLib/HxFileNameCollection.h"

#include <xercesc/dom/DOMElement.hpp>

/// A stored value of one parameter, made by an interface port's memento mediator.
///
/// Scenarios keep mementos (in shared pointers) to store a parameter's value and to put it back.
/// A memento reads and writes its value as the text of an element, in the parameter's own XML form.
class HxVarMemento
{
public:
    HxVarMemento() = default;
    HxVarMemento(const HxVarMemento&) = default;
    HxVarMemento& operator=(const HxVarMemento&) = default;
    virtual ~HxVarMemento();

    virtual bool OnRead(const xercesc::DOMElement* element) = 0;
    virtual bool OnWrite(xercesc::DOMElement* element) const = 0;
    /// The files a value that lives in files of its own refers to; the default has none.
    virtual LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const;
    /// Offers the value new files; answers whether it took them. The default takes nothing.
    virtual bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files);
};
