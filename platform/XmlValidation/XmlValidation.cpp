// Schema validation of project files with the XML library: a DOM parser that validates against the
// schema given to the handle (no namespace), with full schema checking, and that loads no DTD and no
// external entity. It holds the file to the limits of the system's XML files (nesting, attributes,
// entity expansion), refusing while it reads. The first error, or the refusal, is the answer. Texts
// of the file that an answer quotes show their control characters escaped.

#include "HxXmlValidationExports.h"

#include "LandweaveLib/HxByteStandIns.h"
#include "LandweaveLib/HxXmlLimits.h"
#include "LandweaveLib/HxXmlLocalFile.h"

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <memory>
#include <string>

#include <sys/stat.h>

#define XMLVALIDATION_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
using LandweaveLib::EscapeControlCharacters;
using LandweaveLib::IO::LocalXmlText;

/// A message of the XML library as an answer quotes it: it may hold the document's own text.
std::string Shown(const XMLCh* message)
{
    return EscapeControlCharacters(LocalXmlText(message));
}

/// What `path` names when that is no file to read ("a folder, not a project file"); empty for a
/// regular file and for a name that does not exist. Nothing is opened, so a FIFO or a device cannot
/// hold the validation in its open.
std::string NotAFile(const std::string& path)
{
    struct stat status;
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return std::string();
    if (S_ISDIR(status.st_mode))
        return "a folder, not a project file";
    if (S_ISFIFO(status.st_mode))
        return "a FIFO, not a project file";
    if (S_ISSOCK(status.st_mode))
        return "a socket, not a project file";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return "a device, not a project file";
    return "no regular file";
}

/// The bytes of a path that the caller gave as a wide text: UTF-8, each character U+100080 to
/// U+1000FF giving the byte it stands for (a name that is not UTF-8, "caf\xe9"; see `HxWidePath`).
std::string PathBytes(const wchar_t* text)
{
    return LandweaveLib::BytesFromByteStandIns(text);
}

/// Keeps the first error or fatal error; warnings are not failures.
class FirstError : public xercesc::ErrorHandler
{
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { Keep(e); }
    void fatalError(const xercesc::SAXParseException& e) override { Keep(e); }
    void resetErrors() override { m_Text.clear(); }
    const std::string& Text() const { return m_Text; }

private:
    void Keep(const xercesc::SAXParseException& e)
    {
        if (m_Text.empty())
            m_Text = "line " + std::to_string(e.getLineNumber()) + ", column " +
                     std::to_string(e.getColumnNumber()) + ": " + Shown(e.getMessage());
    }
    std::string m_Text;
};

/// One validator: the schema and the last answer, which the caller reads until its next call.
struct Validation
{
    std::string schema;
    std::string answer;
};

std::string Validate(const Validation& validation, const wchar_t* file)
{
    LandweaveLib::IO::HxLimitedXmlParser<xercesc::XercesDOMParser> parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Always);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationSchemaFullChecking(true);
    parser.setValidationConstraintFatal(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    FirstError errors;
    parser.setErrorHandler(&errors);
    const std::string path = PathBytes(file);
    try
    {
        // The schema is read here, from its file, since the parser resolves no outside names.
        LandweaveLib::IO::HxLocalFileSource schema(validation.schema);
        if (parser.loadGrammar(schema, xercesc::Grammar::SchemaGrammarType, true) == nullptr ||
            !errors.Text().empty())
            return "Cannot read the schema: " +
                   (errors.Text().empty() ? std::string("no grammar") : errors.Text());
        parser.useCachedGrammarInParse(true);
        const std::string shownPath = EscapeControlCharacters(path);
        const std::string kind = NotAFile(path);
        if (!kind.empty())
            return "The file '" + shownPath + "' is " + kind + ".";
        LandweaveLib::IO::HxLocalFileSource source(path);
        parser.StartDocument("The XML file '" + shownPath + "'");
        parser.parse(source);
    }
    catch (const LandweaveLib::IO::HxXmlRefusal& refusal)
    {
        return refusal.what();
    }
    catch (const xercesc::XMLException& e)
    {
        return "Cannot read the file: " + Shown(e.getMessage());
    }
    catch (const xercesc::SAXParseException& e)
    {
        return errors.Text().empty() ? Shown(e.getMessage()) : errors.Text();
    }
    catch (...)
    {
        return errors.Text().empty() ? std::string("Cannot validate the file.") : errors.Text();
    }
    return errors.Text();
}
} // namespace

XMLVALIDATION_EXPORT void* CreateXmlValidation()
{
    try
    {
        // Counted: each validator starts the XML library once and ends it once when released.
        xercesc::XMLPlatformUtils::Initialize();
        return new Validation();
    }
    catch (...)
    {
        return nullptr;
    }
}

XMLVALIDATION_EXPORT void ReleaseXmlValidation(void* handle)
{
    if (handle == nullptr)
        return;
    delete static_cast<Validation*>(handle);
    xercesc::XMLPlatformUtils::Terminate();
}

XMLVALIDATION_EXPORT void SetXsdFileNameW(void* handle, const wchar_t* schemaFile)
{
    if (handle != nullptr)
        static_cast<Validation*>(handle)->schema = PathBytes(schemaFile);
}

XMLVALIDATION_EXPORT const char* ValidateXmlFileW(void* handle, const wchar_t* xmlFile)
{
    if (handle == nullptr)
        return "No XML validation instance.";
    auto* validation = static_cast<Validation*>(handle);
    validation->answer = Validate(*validation, xmlFile);
    return validation->answer.c_str();
}
