#include "LandweaveLib/HxMap.h"

using LandweaveLib::File::HxFileName;

HxMap::HxMap(const HxFileName& fileName) : m_FileName(fileName) {}

HxMap::HxMap(const HxMap& other) : m_FileName(other.m_FileName) {}

HxMap& HxMap::operator=(const HxMap& other)
{
    if (this != &other)
        m_FileName = other.m_FileName;
    return *this;
}

HxMap::~HxMap() = default;

void HxMap::SetFileName(const HxFileName& fileName)
{
    m_FileName = fileName;
}

bool HxMap::Export(const HxFileName& fileName) const
{
    const HxFileName kept(m_FileName);
    m_FileName = fileName;
    bool stored = false;
    try
    {
        stored = Store();
    }
    catch (...)
    {
        m_FileName = kept;
        throw;
    }
    m_FileName = kept;
    return stored;
}

bool HxMap::HasPersistentStorage() const
{
    return !m_FileName.IsNoFile();
}
