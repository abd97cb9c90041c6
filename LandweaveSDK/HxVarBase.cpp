/*
 * Supplies the plain defaults for variables and their mementos: updating to a time does nothing,
 * the list of external files is empty, and an attempt to set such files is refused with false.
 */
#include "LandweaveSDK/HxVarBase.h"
#include "LandweaveSDK/HxVarMemento.h"

using LandweaveLib::File::HxFileNameCollection;

// A std::string must not be built from a null pointer.
HxVarBase::HxVarBase(const char* xmlId) : m_XmlId(xmlId != nullptr ? xmlId : "") {}

HxVarBase::HxVarBase(const HxVarBase& other) = default;

HxVarBase& HxVarBase::operator=(const HxVarBase& other) = default;

HxVarBase::~HxVarBase() = default;

void HxVarBase::UpdateValue(boost::posix_time::ptime) {}

HxFileNameCollection HxVarBase::GetExternalFileNames() const
{
    return HxFileNameCollection();
}

bool HxVarBase::SetExternalFileNames(const HxFileNameCollection&)
{
    return false;
}

HxVarMemento::~HxVarMemento() = default;

HxFileNameCollection HxVarMemento::GetExternalFileNames() const
{
    return HxFileNameCollection();
}

bool HxVarMemento::SetExternalFileNames(const HxFileNameCollection&)
{
    return false;
}
