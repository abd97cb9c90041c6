#pragma once

#include "LandweaveLib/HxDynamicLibrary.h"

#include <string>
#include <vector>

class HxModelBlock;

extern "C"
{
    /// The export "CreateMbb": a new block of the named type with the XML id, or null for a type the
    /// library does not know. The caller owns the block and deletes it through its virtual destructor.
    typedef HxModelBlock* (*HxCreateMbbFunction)(const char* typeName, const char* xmlId);
    /// The export "GetMbbTypeNames": fills the list with the type names the library offers.
    typedef void (*HxGetMbbTypeNamesFunction)(std::vector<std::string>* typeNames);
}

/// One loaded model-block plug-in library with its two entry points, "CreateMbb" and
/// "GetMbbTypeNames".
///
/// The library manager makes, loads and owns these objects. Blocks made through a library must be
/// deleted before the library is, because their code lives in it.
class HxModelBlockLibrary : public HxDynamicLibrary
{
public:
    /// Both entry points unbound.
    HxModelBlockLibrary();
    ~HxModelBlockLibrary() override;

    /// Calls the library's "CreateMbb" with the same arguments; null while nothing is bound.
    HxModelBlock* CreateMbb(const char* typeName, const char* xmlId) const;
    /// Calls the library's "GetMbbTypeNames"; nothing while nothing is bound.
    void GetMbbTypeNames(std::vector<std::string>* typeNames) const;

protected:
    /// Binds both entry points. When either is missing the library is unloaded again and `errorText`
    /// says "Cannot load model block library file '<path>' due to missing entry points.".
    bool LinkFunctions(std::string& errorText) override;
    void UnlinkFunctions() override;

private:
    HxCreateMbbFunction m_CreateMbb;
    HxGetMbbTypeNamesFunction m_GetMbbTypeNames;
};
