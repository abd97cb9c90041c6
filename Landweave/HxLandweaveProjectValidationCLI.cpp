#include "HxLandweaveProjectValidationCLI.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileName.h"

#include <stdexcept>

std::wstring HxWidePath(const std::string& path)
{
    // wchar_t holds UTF-32 here. A byte that belongs to no UTF-8 sequence (a Latin-1 name) becomes
    // the character U+100000 + byte, which the validation library reads as the byte.
    std::wstring wide;
    for (std::size_t i = 0; i < path.size();)
    {
        const auto lead = static_cast<unsigned char>(path[i]);
        const std::size_t length = LandweaveLib::Utf8SequenceLength(path, i);
        if (length == 0)
        {
            wide.push_back(static_cast<wchar_t>(0x100000 + lead));
            ++i;
            continue;
        }
        char32_t code = length == 1   ? lead
                        : length == 2 ? (lead & 0x1F)
                        : length == 3 ? (lead & 0x0F)
                                      : (lead & 0x07);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(path[i + k]) & 0x3F);
        wide.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return wide;
}

HxLandweaveProjectValidationCLI::HxLandweaveProjectValidationCLI(const boost::filesystem::path& schemaFile)
    : m_Handle(nullptr), m_Create(nullptr), m_Release(nullptr), m_SetXsdFileName(nullptr),
      m_ValidateXmlFile(nullptr)
{
    std::string errorText;
    if (!LoadDll(LibraryName, errorText))
    {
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
    if (answer != nullptr && *answer != '\0')
        throw std::runtime_error(answer);
}
