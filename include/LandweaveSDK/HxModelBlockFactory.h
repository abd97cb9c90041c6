#pragma once

#include <boost/function.hpp>

#include <map>
#include <string>
#include <vector>

class HxModelBlock;

/// Marks the two exports of a model-block plug-in, "CreateMbb" and "GetMbbTypeNames": C names,
/// visible whatever visibility the library is compiled with.
#define LANDWEAVE_MODEL_BLOCK_EXPORT extern "C" __attribute__((visibility("default")))

/// The table of block types with which a plug-in library implements its exports.
///
/// A plug-in holds one factory as a function-level static object. Each of its block types registers
/// its type name (the name its `GetTypeName` answers) with a creator that makes the block with `new`
/// from an XML id, while the library is loaded; "CreateMbb" is `Create` and "GetMbbTypeNames" is
/// `GetTypeNames`. Names compare byte by byte. Not locked: filled while the library loads, read
/// afterwards.
class HxModelBlockFactory
{
public:
    using Creator = boost::function<HxModelBlock*(const char* xmlId)>;

    HxModelBlockFactory();
    HxModelBlockFactory(const HxModelBlockFactory& other);
    HxModelBlockFactory& operator=(const HxModelBlockFactory& other);
    ~HxModelBlockFactory();

    /// Adds the type; false, and the first creator kept, when the name is already registered.
    bool RegisterBlock(const std::string& typeName, Creator creator);
    /// A new block of the type with the XML id, owned by the caller; null for a type that is not
    /// registered (or a null name). Exceptions of the block's constructor pass through.
    HxModelBlock* Create(const char* typeName, const char* xmlId) const;
    /// Empties `typeNames`, then appends every registered name in ascending byte order.
    void GetTypeNames(std::vector<std::string>& typeNames) const;

private:
    std::map<std::string, Creator> m_Creators;
};
