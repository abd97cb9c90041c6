#pragma once

#include "LandweaveSDK/HxParamValueDispatch.h"
#include "LandweaveSDK/HxVarMemento.h"

/// A stored value of a parameter of type T, made by the memento mediator of the parameter's interface
/// port. It reads and writes the same XML as the parameter and reports the same external files.
/// Whoever asked for it owns it; scenarios keep mementos in shared pointers.
template <class T> class HxParamMemento : public HxVarMemento
{
public:
    explicit HxParamMemento(const T& value) : m_Value(value) {}

    T& GetValue() { return m_Value; }
    const T& GetValue() const { return m_Value; }

    bool OnRead(const xercesc::DOMElement* element) override
    {
        return HxParamValueDispatch::Read(element, m_Value);
    }
    bool OnWrite(xercesc::DOMElement* element) const override
    {
        return HxParamValueDispatch::Write(element, m_Value);
    }
    LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const override
    {
        return HxParamValueDispatch::FilesOf(m_Value);
    }
    bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files) override
    {
        return HxParamValueDispatch::TakeFiles(files, m_Value);
    }

private:
    T m_Value;
};
