/*
 * Carries an error as a source library, file, line, code and a message that is finished during
 * construction. The constructor passes code and text through BuildMessage, what() hands out the
 * stored result, and PrependMessage can add context in front of it while the exception travels
 * upwards.
 */
#include "LandweaveLib/HxException.h"

#include "LandweaveLib/HxControlCharacters.h"

HxException::HxException(const std::string& sourceLibrary, const std::string& sourceFile, int line,
                         int code, const std::string& text)
    : m_SourceLibrary(sourceLibrary),
      m_SourceFile(sourceFile),
      m_Line(line),
      m_Code(code),
      m_Message(BuildMessage(code, text))
{
}

HxException::~HxException() = default;

// The pointer refers to m_Message itself, so a later PrependMessage or the end of the exception
// invalidates it.
const char* HxException::what() const noexcept
{
    return m_Message.c_str();
}

void HxException::PrependMessage(const std::string& prefix)
{
    m_Message.insert(0, prefix);
}

// Codes 1 to 5 treat the text as a path: code 2 with "a.txt" gives "Cannot open file 'a.txt'."
std::string HxException::BuildMessage(int code, const std::string& text)
{
    switch (code)
    {
    case 1:
        return "Cannot find file '" + LandweaveLib::EscapeControlCharacters(text) + "'.";
    case 2:
        return "Cannot open file '" + LandweaveLib::EscapeControlCharacters(text) + "'.";
    case 3:
        return "Cannot create file '" + LandweaveLib::EscapeControlCharacters(text) + "'.";
    case 4:
        return "Cannot save file '" + LandweaveLib::EscapeControlCharacters(text) + "'.";
    case 5:
        return "Cannot find directory '" + LandweaveLib::EscapeControlCharacters(text) + "'.";
    // Here the text is the whole message and is passed on without escaping.
    default: return text;
    }
}

HxLandweaveLibException::HxLandweaveLibException(const std::string& sourceFile, int line, int code,
                                                 const std::string& text)
    : HxException("LandweaveLib", sourceFile, line, code, text)
{
}

HxLandweaveLibException::~HxLandweaveLibException() = default;

HxTextException::HxTextException(const std::string& text) : std::runtime_error(text) {}

HxTextException::~HxTextException() = default;
