#pragma once

#include "LandweaveLib/HxFileName.h"

#include <string>
#include <vector>

namespace LandweaveLib::File
{

/// An ordered list of file names, each with a description of the file's role.
///
/// Model blocks report the files they read or write through it. A container puts a prefix in front
/// of the descriptions of each part's list, joins the lists, and later takes one part's files back
/// out by that prefix. Descriptions need not be unique. Copied by value; not thread-safe.
class HxFileNameCollection
{
public:
    HxFileNameCollection();
    /// A collection of one item.
    HxFileNameCollection(const std::string& description, const HxFileName& fileName);
    HxFileNameCollection(const HxFileNameCollection& other);
    HxFileNameCollection& operator=(const HxFileNameCollection& other);
    virtual ~HxFileNameCollection();

    void AddItem(const std::string& description, const HxFileName& fileName);
    /// Appends a folder in which the owner works (where an external program writes its files),
    /// rather than a file that holds data: whoever moves the owner's files elsewhere copies nothing
    /// for it and decides on its own where it goes.
    void AddFolder(const std::string& description, const HxFileName& folder);
    /// Appends copies of all items of `other`, in their order.
    void Add(const HxFileNameCollection& other);
    void Clear();

    int GetCount() const;
    /// The index must lie between 0 and `GetCount() - 1`; it is not checked.
    const std::string& GetDescription(int index) const;
    /// The index must lie between 0 and `GetCount() - 1`; it is not checked.
    const HxFileName& GetFileName(int index) const;
    /// The index must lie between 0 and `GetCount() - 1`; it is not checked.
    void SetFileName(int index, const HxFileName& fileName);
    /// Whether the item was added by `AddFolder`. Kept by copies, `Add` and `GetPrefixedFiles`. The
    /// index must lie between 0 and `GetCount() - 1`; it is not checked.
    bool IsFolder(int index) const;

    /// The file name of the first item whose description equals `description` exactly, or a shared
    /// no-file value when there is none.
    const HxFileName& GetFileName(const std::string& description) const;

    /// Puts `prefix` in front of every item's description.
    void PrefixDescriptions(const std::string& prefix);
    /// A new collection of the items whose description begins with `prefix` (exact, case-sensitive),
    /// in their order, with `prefix` removed from their descriptions. An empty prefix copies every
    /// item.
    HxFileNameCollection GetPrefixedFiles(const std::string& prefix) const;

    /// Whether the files already hold their data under these names, as when an export that failed
    /// gives the open project its former files back: whoever takes them points at them and copies
    /// or writes nothing. Kept by copies and by `GetPrefixedFiles`; false by default.
    bool IsInPlace() const { return m_InPlace; }
    void SetInPlace(bool inPlace) { m_InPlace = inPlace; }

private:
    struct Item
    {
        std::string description;
        HxFileName fileName;
        bool folder = false;
    };
    std::vector<Item> m_Items;
    bool m_InPlace = false;
};

} // namespace LandweaveLib::File
