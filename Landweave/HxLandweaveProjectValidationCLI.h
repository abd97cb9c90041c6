#pragma once

#include "HxXmlValidationExports.h"

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveSDK/HxLandweaveProjectValidation.h"

#include <boost/filesystem/path.hpp>

#include <string>

/// Validation of project files against the project file's schema through the validation library
/// "XmlValidation.so" beside the program. The project document owns it and calls `Validate` before
/// it reads a project file; used on the window thread.
class HxLandweaveProjectValidationCLI : public HxLandweaveProjectValidation, public HxDynamicLibrary
{
public:
    /// The library the validator is loaded from; the program chooses it, so it is resolved against
    /// the program's folder.
    static constexpr const char* LibraryName = "XmlValidation.dll";

    /// Loads the library, creates a validator and gives it `schemaFile`. `std::runtime_error` with the
    /// loader's text when the library cannot be loaded or lacks an entry point, with "Cannot create XML
    /// validation instance." when no validator is made.
    explicit HxLandweaveProjectValidationCLI(const boost::filesystem::path& schemaFile);
    /// Releases the validator, then unloads the library.
    ~HxLandweaveProjectValidationCLI() override;

    /// Returns for a valid file; throws `std::runtime_error` with the validator's reason otherwise.
    void Validate(const LandweaveLib::File::HxFileName& projectFile) override;

protected:
    /// All four entry points are required: without one the answer is false with "Cannot load library
    /// file '<path>' due to missing entry points." and the library is unloaded.
    bool LinkFunctions(std::string& errorText) override;
    /// Releases the validator when there is one and forgets the entry points.
    void UnlinkFunctions() override;

private:
    void* m_Handle;
    HxCreateXmlValidationFunction m_Create;
    HxReleaseXmlValidationFunction m_Release;
    HxSetXsdFileNameFunction m_SetXsdFileName;
    HxValidateXmlFileFunction m_ValidateXmlFile;
};

/// The wide form of a path, as the validation library takes paths: its UTF-8 as UTF-32, a byte that
/// belongs to no UTF-8 sequence as the character U+100000 + byte.
std::wstring HxWidePath(const std::string& path);
