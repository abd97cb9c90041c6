/*
 * Keeps an ordered list of file names and folders, each with a description that serves as its
 * lookup key. Descriptions need not be unique. PrefixDescriptions and GetPrefixedFiles work as a
 * pair: the first puts a prefix before the descriptions, the second picks out the entries with a
 * prefix and removes it again.
 */
#include "LandweaveLib/HxFileNameCollection.h"

namespace LandweaveLib::File
{

HxFileNameCollection::HxFileNameCollection() = default;

HxFileNameCollection::HxFileNameCollection(const std::string& description, const HxFileName& fileName)
{
    AddItem(description, fileName);
}

HxFileNameCollection::HxFileNameCollection(const HxFileNameCollection& other) = default;

HxFileNameCollection& HxFileNameCollection::operator=(const HxFileNameCollection& other) = default;

HxFileNameCollection::~HxFileNameCollection() = default;

void HxFileNameCollection::AddItem(const std::string& description, const HxFileName& fileName)
{
    m_Items.push_back(Item{description, fileName, false});
}

void HxFileNameCollection::AddFolder(const std::string& description, const HxFileName& folder)
{
    m_Items.push_back(Item{description, folder, true});
}

void HxFileNameCollection::Add(const HxFileNameCollection& other)
{
    if (&other == this)
    {
        // Appending to the vector being read would invalidate the source.
        const std::vector<Item> copy = other.m_Items;
        m_Items.insert(m_Items.end(), copy.begin(), copy.end());
        return;
    }
    m_Items.insert(m_Items.end(), other.m_Items.begin(), other.m_Items.end());
}

void HxFileNameCollection::Clear()
{
    m_Items.clear();
}

int HxFileNameCollection::GetCount() const
{
    return static_cast<int>(m_Items.size());
}

// The index is not checked here or in the other indexed methods; it must lie between 0 and
// GetCount() - 1.
const std::string& HxFileNameCollection::GetDescription(int index) const
{
    return m_Items[static_cast<std::size_t>(index)].description;
}

// The reference points into the vector, so adding items or clearing the collection can invalidate
// it.
const HxFileName& HxFileNameCollection::GetFileName(int index) const
{
    return m_Items[static_cast<std::size_t>(index)].fileName;
}

void HxFileNameCollection::SetFileName(int index, const HxFileName& fileName)
{
    m_Items[static_cast<std::size_t>(index)].fileName = fileName;
}

bool HxFileNameCollection::IsFolder(int index) const
{
    return m_Items[static_cast<std::size_t>(index)].folder;
}

// Searches from the front, so the first of several equal descriptions wins. Folders are found as
// well as files, and an unknown description gives a default-built name.
const HxFileName& HxFileNameCollection::GetFileName(const std::string& description) const
{
    for (const Item& item : m_Items)
    {
        if (item.description == description)
            return item.fileName;
    }
    // Kept until the process ends, so that callers may hold the reference.
    static const HxFileName* const noFile = new HxFileName();
    return *noFile;
}

// Lookups by description need the prefix from here on.
void HxFileNameCollection::PrefixDescriptions(const std::string& prefix)
{
    for (Item& item : m_Items)
        item.description.insert(0, prefix);
}

// With prefix "Map." the entry "Map.Base" is returned as "Base", while "Map" is left out. Order
// and folder flags are kept, and an empty prefix selects every entry.
HxFileNameCollection HxFileNameCollection::GetPrefixedFiles(const std::string& prefix) const
{
    HxFileNameCollection result;
    result.m_InPlace = m_InPlace;
    for (const Item& item : m_Items)
    {
        if (item.description.size() >= prefix.size() && item.description.compare(0, prefix.size(), prefix) == 0)
            result.m_Items.push_back(
                Item{item.description.substr(prefix.size()), item.fileName, item.folder});
    }
    return result;
}

} // namespace LandweaveLib::File
