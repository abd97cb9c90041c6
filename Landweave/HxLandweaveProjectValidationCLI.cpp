/*
 * Checks project files against an XML schema through four functions fetched from a library at run
 * time. The constructor loads the library, which fills the function pointers through
 * LinkFunctions, then creates the validator and gives it the schema. Validate turns the library's
 * text answer into an exception. The handle and the pointers are only usable while the library is
 * loaded, so UnlinkFunctions releases and clears them together.
 */
#include "HxLandweaveProjectValidationCLI.h"

#include "LandweaveLib/HxByteStandIns.h"
#include "LandweaveLib/HxFileName.h"

#include <stdexcept>

std::wstring HxWidePath(const std::string& path)
{
    // A byte that belongs to no UTF-8 sequence (a Latin-1 name) becomes the character that stands for
    // it, which the validation library reads as the byte.
    return LandweaveLib::WideWithByteStandIns(path);
}

HxLandweaveProjectValidationCLI::HxLandweaveProjectValidationCLI(const boost::filesystem::path& schemaFile)
    : m_Handle(nullptr), m_Create(nullptr), m_Release(nullptr), m_SetXsdFileName(nullptr),
      m_ValidateXmlFile(nullptr)
{
    std::string errorText;
    if (!LoadDll(LibraryName, errorText))
    {
        // No destructor of this class runs when its constructor throws, so the library is unloaded
        // here first.
        UnloadDll();
        throw std::runtime_error(errorText);
    }
    m_Handle = m_Create();
    if (m_Handle == nullptr)
    {
        UnloadDll();
        throw std::runtime_error("Cannot create XML validation instance.");
    }
    const std::wstring schema = HxWidePath(schemaFile.string());
    m_SetXsdFileName(m_Handle, schema.c_str());
}

HxLandweaveProjectValidationCLI::~HxLandweaveProjectValidationCLI()
{
    // This must happen here: once this destructor has ended, a virtual call from the base no
    // longer reaches this class's UnlinkFunctions, and the validator would stay unreleased.
    UnloadDll();
}

bool HxLandweaveProjectValidationCLI::LinkFunctions(std::string& errorText)
{
    m_Create = reinterpret_cast<HxCreateXmlValidationFunction>(GetFunctionPtr("CreateXmlValidation"));
    m_Release = reinterpret_cast<HxReleaseXmlValidationFunction>(GetFunctionPtr("ReleaseXmlValidation"));
    m_SetXsdFileName = reinterpret_cast<HxSetXsdFileNameFunction>(GetFunctionPtr("SetXsdFileNameW"));
    m_ValidateXmlFile = reinterpret_cast<HxValidateXmlFileFunction>(GetFunctionPtr("ValidateXmlFileW"));
    if (m_Create == nullptr || m_Release == nullptr || m_SetXsdFileName == nullptr ||
        m_ValidateXmlFile == nullptr)
    {
        errorText = "Cannot load library file '" +
                    LandweaveLib::EscapeControlCharacters(
                        LandweaveLib::File::HxFileName(GetFileName()).GetDisplayName()) +
                    "' due to missing entry points.";
        UnloadDll();
        return false;
    }
    return true;
}

void HxLandweaveProjectValidationCLI::UnlinkFunctions()
{
    // The release function is code inside the library, so it has to run before the unloading.
    // Clearing the handle and pointers afterwards makes a second call do nothing.
    if (m_Handle != nullptr && m_Release != nullptr)
        m_Release(m_Handle);
    m_Handle = nullptr;
    m_Create = nullptr;
    m_Release = nullptr;
    m_SetXsdFileName = nullptr;
    m_ValidateXmlFile = nullptr;
}

void HxLandweaveProjectValidationCLI::Validate(const LandweaveLib::File::HxFileName& projectFile)
{
    if (m_Handle == nullptr)
        return;
    const std::wstring file = HxWidePath(projectFile.GetNative());
    const char* answer = m_ValidateXmlFile(m_Handle, file.c_str());
    // Null and an empty text both count as valid; the exception copies any other answer.
    if (answer != nullptr && *answer != '\0')
        throw std::runtime_error(answer);
}
