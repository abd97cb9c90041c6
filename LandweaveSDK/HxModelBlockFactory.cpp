/*
 * Maps type names to functions that create model blocks, so that a block can be made from its type
 * name at run time.
 */
#include "LandweaveSDK/HxModelBlockFactory.h"

#include <utility>

HxModelBlockFactory::HxModelBlockFactory() = default;

HxModelBlockFactory::HxModelBlockFactory(const HxModelBlockFactory& other) = default;

HxModelBlockFactory& HxModelBlockFactory::operator=(const HxModelBlockFactory& other) = default;

HxModelBlockFactory::~HxModelBlockFactory() = default;

// The first registration of a name stays: a second one changes nothing and returns false.
bool HxModelBlockFactory::RegisterBlock(const std::string& typeName, Creator creator)
{
    return m_Creators.emplace(typeName, std::move(creator)).second;
}

HxModelBlock* HxModelBlockFactory::Create(const char* typeName, const char* xmlId) const
{
    if (typeName == nullptr)
        return nullptr;
    // A name registered with an empty creator is treated like an unknown one, since calling it
    // would throw.
    const auto found = m_Creators.find(typeName);
    if (found == m_Creators.end() || !found->second)
        return nullptr;
    return found->second(xmlId);
}

void HxModelBlockFactory::GetTypeNames(std::vector<std::string>& typeNames) const
{
    typeNames.clear();
    for (const auto& entry : m_Creators)
        typeNames.push_back(entry.first);
}
