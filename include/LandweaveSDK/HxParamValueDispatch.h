#pragma once

// The one place where the typed variable, parameter, memento and port templates call the free value
// functions (`OnRead`, `OnWrite`, `CompareParameterValues`, `CopyParameterValue`,
// `GetExternalFileNames`, `SetExternalFileNames`, `CreateMapElements`). Inside those classes a member
// of the same name would hide the free functions, so the calls are made from a namespace of their own
// that holds none of those names: ordinary lookup reaches the global overloads declared so far and
// argument-dependent lookup adds the overloads of the value type's namespace.
//
// Header-only: compiled into every plug-in that declares variables.

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxMapElementsOfValue.h"
#include "LandweaveSDK/HxParameterValueFunctions.h"
#include "LandweaveSDK/HxParameterValueSpecialisations.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <vector>

namespace HxParamValueDispatch
{

template <class T> bool Read(const xercesc::DOMElement* element, T& value)
{
    return OnRead(element, value);
}

template <class T> bool Write(xercesc::DOMElement* element, const T& value)
{
    return OnWrite(element, value);
}

template <class T> bool Equal(const T& a, const T& b)
{
    return CompareParameterValues(a, b);
}

template <class T> void Copy(T& target, const T& source)
{
    CopyParameterValue(target, source);
}

template <class T> LandweaveLib::File::HxFileNameCollection FilesOf(const T& value)
{
    return GetExternalFileNames(value);
}

template <class T> bool TakeFiles(const LandweaveLib::File::HxFileNameCollection& files, T& value)
{
    return SetExternalFileNames(files, value);
}

/// The elements of a value published under `name`: labelled and identified by the name, index -1.
template <class T>
std::vector<HxMapElement*> MapsOf(const T& value, const std::string& name, HxMapElementFlags flags)
{
    return CreateMapElements(value, name, HxMapElement::MapID(name), flags);
}

/// The elements of a value labelled `label` under the map id `id`.
template <class T>
std::vector<HxMapElement*> MapsOf(const T& value, const std::string& label, const HxMapElement::MapID& id,
                                  HxMapElementFlags flags)
{
    return CreateMapElements(value, label, id, flags);
}

} // namespace HxParamValueDispatch
