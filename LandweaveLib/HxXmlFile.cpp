#include "LandweaveLib/HxXmlFile.h"

#include "HxPathGrammar.h"
#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxLandweaveDOMErrorHandler.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlLimits.h"
#include "LandweaveLib/HxXmlLocalFile.h"
#include "port/HxFileAccess.h"

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSInput.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSResourceResolver.hpp>
#include <xercesc/dom/DOMLSSerializerFilter.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/parsers/DOMLSParserImpl.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <locale>
#include <memory>
#include <optional>
#include <vector>

using namespace xercesc;
using LandweaveLib::File::HxFileName;
using LandweaveLib::XML::HxXMLString;

namespace LandweaveLib::IO
{

const char* const kXmlMemoryDocumentUri = "LandweaveLib::HxXmlFile::OpenFileFromMemory";

namespace
{
/// Refuses every external resource: DTDs, external entities and schemas are never read, so a
/// document cannot make the parser open local files or reach the network.
class HxNoExternalResources : public DOMLSResourceResolver
{
public:
    DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        static const XMLByte empty[] = "";
        auto* source = new MemBufInputSource(empty, 0, "LandweaveLib::NoExternalResource", false);
        return new Wrapper4InputSource(source, true);
    }
};

HxNoExternalResources g_NoExternalResources;

/// Leaves out the white space that only indents elements: the pretty printer indents them itself,
/// and text it writes as well starts lines of its own, which then stay empty. A text of white
/// space alone beside no element is a value and stays.
class HxIndentationFilter : public DOMLSSerializerFilter
{
public:
    FilterAction acceptNode(const DOMNode* node) const override
    {
        const XMLCh* text = node->getNodeValue();
        if (node->getNodeType() != DOMNode::TEXT_NODE || text == nullptr ||
            !XMLChar1_0::isAllSpaces(text, XMLString::stringLen(text)) || node->getParentNode() == nullptr)
            return FILTER_ACCEPT;
        for (const DOMNode* sibling = node->getParentNode()->getFirstChild(); sibling != nullptr;
             sibling = sibling->getNextSibling())
            if (sibling->getNodeType() == DOMNode::ELEMENT_NODE)
                return FILTER_REJECT;
        return FILTER_ACCEPT;
    }
    ShowType getWhatToShow() const override { return DOMNodeFilter::SHOW_TEXT; }
};

HxIndentationFilter g_IndentationFilter;

std::string Narrow(const XMLCh* text)
{
    return text != nullptr ? HxLocalString(text).GetLocalFormAsStlString() : std::string();
}

/// The entity name in the parser's "entity not found" report, found by the message's own pattern.
std::string EntityNameFromReport(const std::string& report)
{
    std::string pattern;
    try
    {
        std::unique_ptr<XMLMsgLoader> loader(XMLPlatformUtils::loadMsgSet(XMLUni::fgXMLErrDomain));
        XMLCh text[256];
        if (loader && loader->loadMsg(XMLErrs::EntityNotFound, text, 255, "\x01", nullptr, nullptr, nullptr))
            pattern = Narrow(text);
    }
    catch (...)
    {
    }
    const std::size_t marker = pattern.find('\x01');
    if (marker != std::string::npos)
    {
        const std::string before = pattern.substr(0, marker);
        const std::string after = pattern.substr(marker + 1);
        if (report.size() >= before.size() + after.size() && report.compare(0, before.size(), before) == 0 &&
            report.compare(report.size() - after.size(), after.size(), after) == 0)
            return report.substr(before.size(), report.size() - before.size() - after.size());
    }
    return report;
}

/// Whether a report of the parser is about bytes that the document's encoding cannot decode. The
/// parser decodes a document in blocks ahead of what it reads, and places such a report where it
/// was reading when the block failed, often lines before the bytes themselves.
bool IsUndecodableBytes(unsigned int code, const XMLCh* domain)
{
    if (!XMLString::equals(domain, XMLUni::fgExceptDomain))
        return false;
    switch (code)
    {
    case XMLExcepts::Trans_BadSrcSeq:
    case XMLExcepts::Trans_BadSrcCP:
    case XMLExcepts::Trans_BadTrailingSurrogate:
    case XMLExcepts::UTF8_FormatError:
    case XMLExcepts::UTF8_Invalid_3BytesSeq:
    case XMLExcepts::UTF8_Irregular_3BytesSeq:
    case XMLExcepts::UTF8_Invalid_4BytesSeq:
    case XMLExcepts::UTF8_Exceeds_BytesLimit: return true;
    default: return false;
    }
}

/// A place in a document as the parser counts it: lines from 1, columns from 1 in the parser's
/// characters (UTF-16 units).
struct HxTextPlace
{
    XMLFileLoc line = 1;
    XMLFileLoc column = 1;
};

/// Where the first bytes of `input` that the transcoder for `encoding` cannot decode begin, read
/// from the input's start: a line ends at LF, CR LF or CR, and a byte-order mark at the start is no
/// column. None when every byte decodes or no transcoder is made for `encoding`.
std::optional<HxTextPlace> PlaceOfUndecodableBytes(const InputSource& input, const XMLCh* encoding)
{
    constexpr XMLSize_t kChars = 4096;
    constexpr std::size_t kBytes = 4 * kChars;
    const auto transcoderFor = [encoding]
    {
        XMLTransService::Codes result = XMLTransService::Ok;
        return std::unique_ptr<XMLTranscoder>(
            XMLPlatformUtils::fgTransService->makeNewTranscoderFor(encoding, result, kChars));
    };
    std::unique_ptr<XMLTranscoder> transcoder = encoding != nullptr ? transcoderFor() : nullptr;
    std::unique_ptr<BinInputStream> stream(input.makeStream());
    if (!transcoder || !stream)
        return std::nullopt;

    HxTextPlace place;
    bool atStart = true;
    bool afterReturn = false;
    const auto count = [&](const XMLCh* chars, XMLSize_t n)
    {
        for (XMLSize_t i = 0; i < n; ++i)
        {
            const XMLCh c = chars[i];
            if (atStart && c == 0xFEFF)
                continue;
            atStart = false;
            if (c == chLF && afterReturn)
                afterReturn = false;
            else if (c == chLF || c == chCR)
            {
                ++place.line;
                place.column = 1;
                afterReturn = c == chCR;
            }
            else
            {
                ++place.column;
                afterReturn = false;
            }
        }
    };

    std::vector<XMLByte> bytes;
    std::vector<XMLCh> chars(kChars);
    std::vector<unsigned char> sizes(kChars);
    bool ended = false;
    // After a block failed, its characters are decoded one at a time until the one that fails.
    bool oneByOne = false;
    for (;;)
    {
        while (!ended && bytes.size() < kBytes)
        {
            const std::size_t had = bytes.size();
            bytes.resize(kBytes);
            const XMLSize_t read = stream->readBytes(bytes.data() + had, kBytes - had);
            bytes.resize(had + read);
            ended = read == 0;
        }
        if (bytes.empty())
            return std::nullopt;
        XMLSize_t eaten = 0;
        XMLSize_t made = 0;
        try
        {
            if (!oneByOne)
                made = transcoder->transcodeFrom(bytes.data(), bytes.size(), chars.data(), kChars, eaten,
                                                 sizes.data());
            else
            {
                // A character beyond the 16-bit range takes two units.
                made = transcoder->transcodeFrom(bytes.data(), bytes.size(), chars.data(), 1, eaten, sizes.data());
                if (eaten == 0)
                    made = transcoder->transcodeFrom(bytes.data(), bytes.size(), chars.data(), 2, eaten,
                                                     sizes.data());
            }
        }
        catch (const XMLException&)
        {
            if (oneByOne)
                return place;
            oneByOne = true;
            transcoder = transcoderFor();
            if (!transcoder)
                return std::nullopt;
            continue;
        }
        // Bytes that end the input without making a character are an unfinished sequence.
        if (eaten == 0)
            return ended ? std::optional<HxTextPlace>(place) : std::nullopt;
        count(chars.data(), made);
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(eaten));
    }
}

/// The system's parser: holds a document to the limits of `HxLimitedXmlParser`, and refuses what
/// would make it drop text silently. An external entity (or an external DTD) is never read, so its
/// text would vanish; a reference to an undeclared entity, which the parser reports in its own
/// words, would read as nothing. Each is refused at once with a reason. Internal entities expand in
/// place.
class HxCheckedParser : public HxLimitedXmlParser<DOMLSParserImpl>
{
public:
    HxCheckedParser()
        : HxLimitedXmlParser<DOMLSParserImpl>(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr)
    {
    }

    void doctypeDecl(const DTDElementDecl& elemDecl, const XMLCh* const publicId, const XMLCh* const systemId,
                     const bool hasIntSubset, const bool hasExtSubset) override
    {
        if (hasExtSubset || !Narrow(systemId).empty() || !Narrow(publicId).empty())
            Refuse("External entities are not allowed: '" +
                   (!Narrow(systemId).empty() ? QuotedXmlText(systemId) : QuotedXmlText(publicId)) + "'.");
        HxLimitedXmlParser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
    }

    void entityDecl(const DTDEntityDecl& decl, const bool isPEDecl, const bool isIgnored) override
    {
        if (decl.isExternal())
            Refuse("External entities are not allowed: '" + QuotedXmlText(decl.getName()) + "'.");
        HxLimitedXmlParser::entityDecl(decl, isPEDecl, isIgnored);
    }

    void error(const unsigned int code, const XMLCh* const domain, const XMLErrorReporter::ErrTypes type,
               const XMLCh* const text, const XMLCh* const systemId, const XMLCh* const publicId,
               const XMLFileLoc line, const XMLFileLoc column) override
    {
        if (code == XMLErrs::EntityNotFound && XMLString::equals(domain, XMLUni::fgXMLErrDomain))
            Refuse("Undeclared entities are not allowed: '" +
                   EscapeControlCharacters(EntityNameFromReport(Narrow(text))) + "'.");
        HxTextPlace place{line, column};
        if (IsUndecodableBytes(code, domain) && m_Input != nullptr &&
            XMLString::equals(systemId, m_Input->getSystemId()))
        {
            const XMLReader* reader = getScanner()->getReaderMgr()->getCurrentReader();
            if (const std::optional<HxTextPlace> bytes =
                    PlaceOfUndecodableBytes(*m_Input, reader != nullptr ? reader->getEncodingStr() : nullptr))
                place = *bytes;
        }
        HxLimitedXmlParser::error(code, domain, type, text, systemId, publicId, place.line, place.column);
    }

    /// The document's input, read again from its start to place a report of bytes that its encoding
    /// cannot decode (`IsUndecodableBytes`); it outlives the parse.
    void SetInput(const InputSource* input) { m_Input = input; }

private:
    const InputSource* m_Input = nullptr;
};

template <typename Config, typename Value> void SetIfPossible(Config* config, const XMLCh* name, Value value)
{
    if (config->canSetParameter(name, value))
        config->setParameter(name, value);
}

DOMImplementation* Implementation(const char* feature)
{
    return DOMImplementationRegistry::getDOMImplementation(HxXMLString(feature).GetUnicodeForm());
}

bool IsOneOf(const XMLCh* name, std::initializer_list<const XMLCh*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [name](const XMLCh* other)
                       { return XMLString::compareIStringASCII(name, other) == 0; });
}

/// Whether a document read in `encoding` is written back in it. The XML library writes a document
/// in pieces, each transcoded on its own; that holds only for encodings without a shift state
/// (UTF-7 breaks at every piece), and is checked for those it transcodes itself.
bool IsWritableEncoding(const XMLCh* encoding)
{
    return encoding != nullptr &&
           IsOneOf(encoding, {XMLUni::fgUTF8EncodingString,       XMLUni::fgUTF8EncodingString2,
                              XMLUni::fgUTF16EncodingString,      XMLUni::fgUTF16EncodingString2,
                              XMLUni::fgUTF16EncodingString3,     XMLUni::fgUTF16EncodingString4,
                              XMLUni::fgUTF16EncodingString5,     XMLUni::fgUTF16EncodingString6,
                              XMLUni::fgUTF16EncodingString7,     XMLUni::fgUTF16BEncodingString,
                              XMLUni::fgUTF16BEncodingString2,    XMLUni::fgUTF16LEncodingString,
                              XMLUni::fgUTF16LEncodingString2,    XMLUni::fgUCS4EncodingString,
                              XMLUni::fgUCS4EncodingString2,      XMLUni::fgUCS4EncodingString3,
                              XMLUni::fgUCS4EncodingString4,      XMLUni::fgUCS4EncodingString5,
                              XMLUni::fgUCS4BEncodingString,      XMLUni::fgUCS4BEncodingString2,
                              XMLUni::fgUCS4LEncodingString,      XMLUni::fgUCS4LEncodingString2,
                              XMLUni::fgUSASCIIEncodingString,    XMLUni::fgUSASCIIEncodingString2,
                              XMLUni::fgUSASCIIEncodingString3,   XMLUni::fgUSASCIIEncodingString4,
                              XMLUni::fgISO88591EncodingString,   XMLUni::fgISO88591EncodingString2,
                              XMLUni::fgISO88591EncodingString3,  XMLUni::fgISO88591EncodingString4,
                              XMLUni::fgISO88591EncodingString5,  XMLUni::fgISO88591EncodingString6,
                              XMLUni::fgISO88591EncodingString7,  XMLUni::fgISO88591EncodingString8,
                              XMLUni::fgISO88591EncodingString9,  XMLUni::fgISO88591EncodingString10,
                              XMLUni::fgISO88591EncodingString11, XMLUni::fgISO88591EncodingString12,
                              XMLUni::fgWin1252EncodingString});
}

/// Whether `encoding` leaves the byte order to a byte-order mark, which the XML rules then require.
bool NeedsByteOrderMark(const XMLCh* encoding)
{
    return IsOneOf(encoding, {XMLUni::fgUTF16EncodingString, XMLUni::fgUTF16EncodingString2,
                              XMLUni::fgUTF16EncodingString3, XMLUni::fgUTF16EncodingString4,
                              XMLUni::fgUTF16EncodingString5, XMLUni::fgUTF16EncodingString6,
                              XMLUni::fgUTF16EncodingString7, XMLUni::fgUCS4EncodingString,
                              XMLUni::fgUCS4EncodingString2, XMLUni::fgUCS4EncodingString3,
                              XMLUni::fgUCS4EncodingString4, XMLUni::fgUCS4EncodingString5});
}

/// The name to declare for a document read in `encoding`. Without a declaration the XML library
/// names the encoding it sensed from the first bytes in a form of its own ("UTF-16 (LE)"), which is
/// no encoding name and would make a declaration that no reader accepts.
const XMLCh* DeclarableEncoding(const XMLCh* encoding)
{
    static const std::pair<const char16_t*, const char16_t*> sensed[] = {{u"UTF-16 (LE)", u"UTF-16LE"},
                                                                         {u"UTF-16 (BE)", u"UTF-16BE"},
                                                                         {u"UCS-4 (LE)", u"UCS-4LE"},
                                                                         {u"UCS-4 (BE)", u"UCS-4BE"}};
    if (encoding == nullptr)
        return encoding;
    for (const auto& [name, declared] : sensed)
        if (XMLString::compareIStringASCII(encoding, reinterpret_cast<const XMLCh*>(name)) == 0)
            return reinterpret_cast<const XMLCh*>(declared);
    return encoding;
}

/// What `path` names when that is no file to read ("a folder, not a file", "a FIFO, not a regular
/// file"); empty for a regular file and for a name that does not exist (the parser reports that).
/// Nothing is opened.
std::string NotAFile(const std::string& path)
{
    const std::string kind = port::NonRegularKindAt(path);
    if (kind.empty())
        return kind;
    boost::system::error_code error;
    return boost::filesystem::is_directory(path, error) ? "a folder, not a file" : kind + ", not a regular file";
}

bool IsBlank(const std::string& text)
{
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

HxXmlFile::HxXmlFile() : m_Parser(nullptr), m_Document(nullptr), m_OwnsDocument(false) {}

HxXmlFile::~HxXmlFile()
{
    if (m_OwnsDocument && m_Document != nullptr)
        m_Document->release();
    if (m_Parser != nullptr)
        m_Parser->release();
}

bool HxXmlFile::Initialize()
{
    std::string error;
    return Initialize(error);
}

bool HxXmlFile::Initialize(std::string& error)
{
    try
    {
        XMLPlatformUtils::Initialize();
        return true;
    }
    catch (const XMLException& e)
    {
        char* text = XMLString::transcode(e.getMessage());
        error = text != nullptr ? text : "";
        XMLString::release(&text);
        return false;
    }
}

bool HxXmlFile::Shutdown()
{
    XMLPlatformUtils::Terminate();
    return true;
}

void HxXmlFile::CloseFile()
{
    if (m_OwnsDocument && m_Document != nullptr)
        m_Document->release();
    m_Document = nullptr;
    m_OwnsDocument = false;
    if (m_Parser != nullptr)
        m_Parser->release();
    m_Parser = nullptr;
}

bool HxXmlFile::NewFile(const HxFileName& name, const std::string& rootName, const std::string& namespaceURI)
{
    CloseFile();
    try
    {
        DOMImplementation* impl = Implementation("Core");
        m_Document =
            impl->createDocument(namespaceURI.empty() ? nullptr : HxXMLString(namespaceURI).GetUnicodeForm(),
                                 HxXMLString(rootName).GetUnicodeForm(), nullptr);
        m_OwnsDocument = true;
        m_Document->setDocumentURI(
            HxXMLString(File::PathGrammar::DocumentUriFromPath(name.GetNative())).GetUnicodeForm());
        return true;
    }
    catch (...)
    {
        CloseFile();
        return false;
    }
}

void HxXmlFile::SetParserFeatures()
{
    DOMConfiguration* config = m_Parser->getDomConfig();
    SetIfPossible(config, XMLUni::fgDOMDatatypeNormalization, true);
    SetIfPossible(config, XMLUni::fgDOMNamespaces, true);
    SetIfPossible(config, XMLUni::fgXercesValidationErrorAsFatal, true);
    SetIfPossible(config, XMLUni::fgXercesContinueAfterFatalError, false);
    SetIfPossible(config, XMLUni::fgXercesSchemaFullChecking, true);
}

void HxXmlFile::SetWriterFeatures(DOMLSSerializer& serializer) const
{
    DOMConfiguration* config = serializer.getDomConfig();
    SetIfPossible(config, XMLUni::fgDOMWRTValidation, true);
    SetIfPossible(config, XMLUni::fgDOMWRTDiscardDefaultContent, true);
    SetIfPossible(config, XMLUni::fgDOMWRTFormatPrettyPrint, true);
    // One element per line, without the empty lines the library puts around the root's children.
    SetIfPossible(config, XMLUni::fgDOMWRTXercesPrettyPrint, false);
    serializer.setFilter(&g_IndentationFilter);
}

bool HxXmlFile::OpenFile(const HxFileName& name, std::string* error)
{
    return Parse(&name, nullptr, 0, error);
}

bool HxXmlFile::OpenFileFromMemory(const unsigned char* bytes, unsigned int length, std::string* error)
{
    return Parse(nullptr, bytes, length, error);
}

bool HxXmlFile::Parse(const HxFileName* name, const unsigned char* bytes, unsigned int length,
                      std::string* error)
{
    CloseFile();
    const std::string shownName =
        name != nullptr ? EscapeControlCharacters(name->GetDisplayName()) : std::string();
    const std::string cannotRead = name != nullptr ? "Cannot read XML file '" + shownName + "'."
                                                   : std::string("Cannot read XML stream.");
    const std::string subject =
        name != nullptr ? "The XML file '" + shownName + "'" : std::string("The XML stream");
    // The document's path: a name is opened as the local file it names, never as a URL, and keeps
    // its text as given ('%', '#' and blanks included); a "file:" URL is taken as its path.
    std::string path;
    if (name != nullptr)
    {
        if (name->IsNoFile() || !File::IsLocalFileName(name->GetNative()))
        {
            if (error != nullptr)
                *error = cannotRead;
            return false;
        }
        path = File::PathGrammar::DocumentPathFromUri(name->GetNative());
        if (path.empty())
        {
            if (error != nullptr)
                *error = cannotRead;
            return false;
        }
        // A folder reads as no data at all, and a FIFO or a device would hold the parser in its open
        // for ever; neither is opened.
        const std::string kind = NotAFile(path);
        if (!kind.empty())
        {
            if (error != nullptr)
                *error = "Cannot read XML file '" + shownName + "': it is " + kind + ".";
            return false;
        }
        // A stored name's '\' separates (a "file:" URL's too); a name of this machine's is a character.
        if (!name->IsLocalName())
            std::replace(path.begin(), path.end(), '\\', '/');
        const std::string current = File::PathGrammar::CurrentDirectory();
        if (path.front() != '/' && !current.empty())
            path =
                File::PathGrammar::LexicallyNormal(current + "/" + path, File::PathGrammar::Reading::Local);
    }

    std::unique_ptr<HxLandweaveDOMErrorHandler> handler;
    HxCheckedParser* parser = nullptr;
    try
    {
        parser = new HxCheckedParser();
        m_Parser = parser;
        SetParserFeatures();

        // Never reach outside the document, whatever a subclass set above.
        DOMConfiguration* config = m_Parser->getDomConfig();
        SetIfPossible(config, XMLUni::fgXercesLoadExternalDTD, false);
        SetIfPossible(config, XMLUni::fgXercesDisableDefaultEntityResolution, true);
        SetIfPossible(config, XMLUni::fgXercesSchema, false);
        // Internal entities become part of the text around them, so that a reader of the element's
        // text sees all of it.
        SetIfPossible(config, XMLUni::fgDOMEntities, false);
        config->setParameter(XMLUni::fgDOMResourceResolver,
                             static_cast<DOMLSResourceResolver*>(&g_NoExternalResources));
        handler = std::make_unique<HxLandweaveDOMErrorHandler>();
        config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(handler.get()));
        parser->StartDocument(subject);

        if (name != nullptr)
        {
            HxLocalFileSource source(path);
            Wrapper4InputSource input(&source, false);
            parser->SetInput(&source);
            m_Document = m_Parser->parse(&input);
        }
        else
        {
            MemBufInputSource source(bytes, length, kXmlMemoryDocumentUri, false);
            Wrapper4InputSource input(&source, false);
            parser->SetInput(&source);
            m_Document = m_Parser->parse(&input);
        }
        parser->SetInput(nullptr);

        if (handler->GetSawErrors() || m_Document == nullptr)
        {
            // The parser reports a missing file as a fatal error at line 0 of no file.
            boost::system::error_code status;
            const bool missing = name != nullptr && boost::filesystem::status(path, status).type() ==
                                                        boost::filesystem::file_not_found;
            if (error != nullptr)
                *error = missing ? "The file '" + shownName + "' does not exist."
                         : handler->GetSawErrors() ? handler->GetErrorMessage()
                                                   : cannotRead;
            CloseFile();
            return false;
        }
        // The parser must not call back into handlers that are about to go away.
        config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(nullptr));
        if (name != nullptr)
            m_Document->setDocumentURI(
                HxXMLString(File::PathGrammar::DocumentUriFromPath(path)).GetUnicodeForm());
        ConvertTabsToSpaces(nullptr);
        return true;
    }
    catch (const HxXmlRefusal& refusal)
    {
        if (error != nullptr)
            *error = refusal.what();
        CloseFile();
        return false;
    }
    catch (...)
    {
        if (error != nullptr)
            *error = cannotRead;
        CloseFile();
        return false;
    }
}

void HxXmlFile::ConvertTabsToSpaces(DOMElement* element)
{
    if (element == nullptr)
        element = GetRoot();
    if (element == nullptr)
        return;
    // Every node below `element` in document order, without a call per level: a document built in
    // memory is not bound by the parser's limit on nesting.
    DOMNode* node = element->getFirstChild();
    while (node != nullptr)
    {
        if (node->getNodeType() == DOMNode::TEXT_NODE)
        {
            const std::string text = HxLocalString(node->getNodeValue()).GetLocalFormAsStlString();
            if (IsBlank(text) && text.find('\t') != std::string::npos)
            {
                std::string converted;
                for (char c : text)
                    converted += (c == '\t') ? std::string("  ") : std::string(1, c);
                node->setNodeValue(HxXMLString(converted).GetUnicodeForm());
            }
        }
        if (node->getNodeType() == DOMNode::ELEMENT_NODE && node->getFirstChild() != nullptr)
        {
            node = node->getFirstChild();
            continue;
        }
        while (node != element && node->getNextSibling() == nullptr)
            node = node->getParentNode();
        node = node == element ? nullptr : node->getNextSibling();
    }
}

bool HxXmlFile::SaveFile(const HxFileName& name)
{
    m_SaveError.clear();
    if (m_Document == nullptr)
        return false;
    // A document from memory, or one saved to nothing, has no file to go to; "no_file" is no name
    // to create in the current folder.
    if (name.IsNoFile())
    {
        m_SaveError = HxException::BuildMessage(3, name.GetDisplayName());
        return false;
    }
    // The bytes always match the declaration the writer puts in front of them: a document keeps the
    // encoding it was read in where the writer can write that, and is written as UTF-8 otherwise,
    // also when a name of it has no form in the encoding it was read in.
    const XMLCh* encoding = m_Document->getXmlEncoding();
    if (encoding == nullptr || *encoding == 0)
        encoding = DeclarableEncoding(m_Document->getInputEncoding());
    std::unique_ptr<MemBufFormatTarget> target;
    if (IsWritableEncoding(encoding))
        target = Serialise(encoding);
    if (!target)
        target = Serialise(XMLUni::fgUTF8EncodingString);
    if (!target)
    {
        m_SaveError = HxException::BuildMessage(4, name.GetDisplayName());
        return false;
    }
    HxFileFailure failure;
    if (!WriteFileAtomically(name.GetNative(), target->getRawBuffer(), target->getLen(), &failure))
    {
        m_SaveError =
            "Cannot create file '" + EscapeControlCharacters(failure.file) + "': " + failure.Reason() + ".";
        return false;
    }
    return true;
}

std::unique_ptr<MemBufFormatTarget> HxXmlFile::Serialise(const XMLCh* encoding) const
{
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    std::unique_ptr<MemBufFormatTarget> target;
    try
    {
        auto* impl = static_cast<DOMImplementationLS*>(Implementation("LS"));
        serializer = impl->createLSSerializer();
        SetWriterFeatures(*serializer);
        if (NeedsByteOrderMark(encoding))
            SetIfPossible(serializer->getDomConfig(), XMLUni::fgDOMWRTBOM, true);
        HxLandweaveDOMErrorHandler handler;
        serializer->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler,
                                                 static_cast<DOMErrorHandler*>(&handler));
        target = std::make_unique<MemBufFormatTarget>(1023);
        output = impl->createLSOutput();
        output->setByteStream(target.get());
        output->setEncoding(encoding);
        if (!serializer->write(m_Document, output) || handler.GetSawErrors())
            target.reset();
    }
    catch (...)
    {
        target.reset();
    }
    if (output != nullptr)
        output->release();
    if (serializer != nullptr)
        serializer->release();
    return target;
}

bool HxXmlFile::SaveFile()
{
    m_SaveError.clear();
    if (m_Document == nullptr)
        return false;
    return SaveFile(GetFileName());
}

HxFileName HxXmlFile::GetFileName() const
{
    if (m_Document == nullptr)
        return HxFileName();
    const std::string path = LandweaveLib::File::PathGrammar::DocumentPathFromUri(
        HxLocalString(m_Document->getDocumentURI()).GetLocalFormAsStlString());
    return HxFileName::FromLocalName(path);
}

const DOMElement* HxXmlFile::GetRoot() const
{
    return m_Document != nullptr ? m_Document->getDocumentElement() : nullptr;
}

DOMElement* HxXmlFile::GetRoot()
{
    return m_Document != nullptr ? m_Document->getDocumentElement() : nullptr;
}

} // namespace LandweaveLib::IO

namespace LandweaveLib::XML
{

std::vector<DOMElement*> SelectDOMElements(const std::vector<DOMElement*>& elements,
                                           const std::string& tagName,
                                           const HxDOMSelectorPredicate& predicate)
{
    std::vector<DOMElement*> selected;
    const HxXMLString tag(tagName);
    for (DOMElement* element : elements)
    {
        if (element == nullptr)
            continue;
        DOMNodeList* matches = element->getElementsByTagName(tag.GetUnicodeForm());
        for (XMLSize_t i = 0; i < matches->getLength(); ++i)
        {
            auto* match = static_cast<DOMElement*>(matches->item(i));
            if (predicate(match))
                selected.push_back(match);
        }
    }
    return selected;
}

bool HxDOMSelectorPredicateAttributeValue::operator()(const DOMElement* element) const
{
    if (element == nullptr)
        return false;
    const HxXMLString name(m_Name);
    // A missing attribute answers the empty text.
    return HxLocalString(element->getAttribute(name.GetUnicodeForm())).GetLocalFormAsStlString() == m_Value;
}

} // namespace LandweaveLib::XML
