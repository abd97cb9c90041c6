/*
 * Gives the blocks their shared identity and label, and guards the element list: visiting and
 * replacing take the same recursive mutex, so one thread can re-enter while others wait.
 */
#include "region/HxRegionModelBlockExt.h"

#include "LandweaveSDK/HxMapElement.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace HxRegion
{

HxRegionModelBlockExt::HxRegionModelBlockExt(const std::string& name) : HxElementaryModelBlock(name, Yearly) {}

HxRegionModelBlockExt::~HxRegionModelBlockExt() = default;

int HxRegionModelBlockExt::GetVersion() const
{
    return 1;
}

const char* HxRegionModelBlockExt::GetLibraryName() const
{
    return "Region.dll";
}

void HxRegionModelBlockExt::TraverseMaps(HxMapVisitor& visitor) const
{
    std::lock_guard<std::recursive_mutex> lock(m_MapsMutex);
    HxElementaryModelBlock::TraverseMaps(visitor);
}

void HxRegionModelBlockExt::ReplaceMaps(HxMapElement* element)
{
    std::unique_ptr<HxMapElement> owned(element);
    // Built while `owned` still holds the element, so an exception from this allocation or from
    // the lock deletes it instead of leaking it.
    const std::vector<HxMapElement*> maps{owned.get()};
    std::lock_guard<std::recursive_mutex> lock(m_MapsMutex);
    owned.release();
    SetMaps(maps);
}

std::string HxRegionModelBlockExt::Label() const
{
    std::string label = GetXmlID();
    std::replace(label.begin(), label.end(), '_', ' ');
    return label;
}

} // namespace HxRegion
