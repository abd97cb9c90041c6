#include "HxLandweaveProjectValidationCLI.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileName.h"

#include <stdexcept>

std::wstring HxWidePath(const std::string& utf8Path)
{
    // wchar_t holds UTF-32 here. A byte that does not start a valid sequence is taken as it stands.
    std::wstring wide;
    const std::size_t size = utf8Path.size();
    for (std::size_t i = 0; i < size;)
    {
        const auto lead = static_cast<unsigned char>(utf8Path[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        bool valid = length != 0 && i + length <= size;
        char32_t code = length == 1   ? lead
                        : length == 2 ? (lead & 0x1F)
                        : length == 3 ? (lead & 0x0F)
                                      : (lead & 0x07);
        for (std::size_t k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(utf8Path[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid)
        {
            wide.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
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
