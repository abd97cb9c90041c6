#pragma once

// Value types and a block for the tests of the typed variable, parameter, port and memento templates.
// The value types live in a namespace of their own and bring their value functions with them, as a
// plug-in's own value types do.

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <stdexcept>
#include <string>

namespace ParamTest
{

/// A value that lives in one file of its own, reported under the description "map".
struct FileValue
{
    LandweaveLib::File::HxFileName file;
};

inline bool operator==(const FileValue& a, const FileValue& b)
{
    return a.file == b.file;
}

inline bool OnRead(const xercesc::DOMElement* element, FileValue& value)
{
    return ::OnRead(element, value.file);
}

inline bool OnWrite(xercesc::DOMElement* element, const FileValue& value)
{
    return ::OnWrite(element, value.file);
}

inline LandweaveLib::File::HxFileNameCollection GetExternalFileNames(const FileValue& value)
{
    return LandweaveLib::File::HxFileNameCollection("map", value.file);
}

/// Takes the file of the item "map" when there is one and it differs.
inline bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files, FileValue& value)
{
    const LandweaveLib::File::HxFileName& given = files.GetFileName("map");
    if (given.IsNoFile() || given == value.file)
        return false;
    value.file = given;
    return true;
}

/// An int whose copy assignment throws while `throwOnAssign` is set.
struct Fragile
{
    Fragile(int number = 0) : number(number) {}
    Fragile(const Fragile& other) = default;
    Fragile& operator=(const Fragile& other)
    {
        if (throwOnAssign)
            throw std::runtime_error("no memory for the copy");
        number = other.number;
        return *this;
    }

    int number;
    static inline bool throwOnAssign = false;
};

inline bool operator==(const Fragile& a, const Fragile& b)
{
    return a.number == b.number;
}

inline bool OnRead(const xercesc::DOMElement* element, Fragile& value)
{
    return ::OnRead(element, value.number);
}

inline bool OnWrite(xercesc::DOMElement* element, const Fragile& value)
{
    return ::OnWrite(element, value.number);
}

/// A block as a plug-in writes it: its variables are members that register themselves.
class TestBlock : public HxElementaryModelBlock
{
public:
    explicit TestBlock(const std::string& id) : HxElementaryModelBlock(id, Yearly) {}

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "ParamTestBlock"; }
    const char* GetLibraryName() const override { return "ParamTest.dll"; }
};

} // namespace ParamTest
