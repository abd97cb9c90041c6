#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxXmlLimits.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMLSParser.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include <memory>
#include <string>
#include <vector>

namespace LandweaveLib::IO
{

/// The URI given to documents parsed from memory; such documents have no folder.
extern const char* const kXmlMemoryDocumentUri;

/// An XML document bound to a file, with the system's parser and writer settings.
///
/// Holds at most one document: every open and `NewFile` first closes what is open. Elements taken
/// from the document are valid until the next open, `NewFile`, `CloseFile` or destruction. Parsers
/// never load a DTD or external entities. An object belongs to one thread at a time; the XML
/// platform must be initialised (`Initialize`) before use.
class HxXmlFile
{
public:
    HxXmlFile();
    virtual ~HxXmlFile();
    HxXmlFile(const HxXmlFile&) = delete;
    HxXmlFile& operator=(const HxXmlFile&) = delete;

    /// Creates an empty document with the root element `rootName` (in `namespaceURI` unless empty);
    /// the file name becomes the document's URI, so `SaveFile()` writes there.
    [[nodiscard]] virtual bool NewFile(const LandweaveLib::File::HxFileName& name, const std::string& rootName,
                         const std::string& namespaceURI);
    /// Parses the local file `name` names (a name that is no local file, `IsLocalFileName`, is not
    /// opened at all). On failure answers false and, when `error` is given, stores the reason: the
    /// parser's reports (kind, file, line, char, message; bytes that the document's encoding cannot
    /// decode at the line and char where they stand); for a declaration that would drop text or
    /// expand it uncounted, "The XML file '<file>' is refused. " followed by "External entities are
    /// not allowed: '<name>'." (a document that declares an external entity or has an external
    /// DTD), "Parameter entities are not allowed: '<name>'.", "Attribute-list declarations are not
    /// allowed: '<element>'." or "Undeclared entities are not allowed: '<name>'." (a reference to
    /// an entity that is neither predefined nor declared in the document); a refusal for a document
    /// past one of the limits of HxXmlLimits.h, made while it is parsed ("The XML file '<file>'
    /// nests elements deeper than 256 levels.", "… gives the element '<element>' more than 1000
    /// attributes.", "… expands entities more than 10000 times.", "… expands entities into more
    /// than 1000000 characters."); "Cannot read XML file '<file>': it is a folder, not a file." (or
    /// "a FIFO, not a regular file", likewise a socket or a device), refused without opening it; or
    /// "Cannot read XML file '…'.". Names and texts of the file that a reason quotes show their
    /// control characters escaped (`EscapeControlCharacters`). Internal entities expand in
    /// place into the text around them. The document's path (`GetFileName`, and the folder names
    /// in it are read against) is the name as given, made absolute against the current folder.
    [[nodiscard]] virtual bool OpenFile(const LandweaveLib::File::HxFileName& name, std::string* error);
    /// Parses `length` bytes; the buffer is neither copied nor kept. The reason of a failure is as for
    /// `OpenFile`, with "The XML stream …" for the limits and refusals and "Cannot read XML stream.".
    [[nodiscard]] virtual bool OpenFileFromMemory(const unsigned char* bytes, unsigned int length, std::string* error);
    /// Writes the document to `name`, pretty printed (one element per line, indented by the writer;
    /// white space that only indented elements in the document is left out), in the encoding it was read in
    /// where the writer can write that one (UTF-8, UTF-16, UCS-4, US-ASCII, ISO-8859-1, windows-1252), else
    /// in UTF-8; the declaration names the encoding written. The text goes to a temporary file beside the
    /// target that replaces it only when everything was written, so a failed save leaves the old
    /// file as it was. The no-file value is refused: false, nothing written, and `GetSaveError` gives
    /// "Cannot create file '-'.".
    [[nodiscard]] virtual bool SaveFile(const LandweaveLib::File::HxFileName& name);
    /// Writes the document to the file named by its URI; a document from memory has none and is not
    /// written (false, "Cannot create file '-'.").
    [[nodiscard]] virtual bool SaveFile();
    /// Why the last `SaveFile` failed, in the text of the error kinds: "Cannot create file '-'." when
    /// there is no file to write; "Cannot create file '<file>': <reason>." when it cannot be written,
    /// naming the file that could not be made (the temporary file beside the target, or the target
    /// when it may not be replaced) and the system's reason ("No space left on device"); "Cannot save
    /// file '…'." when the document cannot be serialised. Empty after a success and when there was
    /// no document.
    const std::string& GetSaveError() const { return m_SaveError; }
    virtual void CloseFile();

    /// Starts and ends the XML platform for callers that do not do it themselves.
    [[nodiscard]] static bool Initialize();
    /// As `Initialize`, with the platform's message in `error` when it fails.
    [[nodiscard]] static bool Initialize(std::string& error);
    static bool Shutdown();

    /// The file named by the document's URI; the no-file value when the URI is empty.
    LandweaveLib::File::HxFileName GetFileName() const;
    const xercesc::DOMElement* GetRoot() const;
    xercesc::DOMElement* GetRoot();
    xercesc::DOMDocument* GetDocument() { return m_Document; }
    const xercesc::DOMDocument* GetDocument() const { return m_Document; }

protected:
    virtual void SetParserFeatures();
    virtual void SetWriterFeatures(xercesc::DOMLSSerializer& serializer) const;
    /// Replaces every tab of the white-space-only text nodes below `element` (the root when null)
    /// by two spaces; tabs inside real text stay.
    void ConvertTabsToSpaces(xercesc::DOMElement* element);

    xercesc::DOMLSParser* m_Parser;
    xercesc::DOMDocument* m_Document;
    bool m_OwnsDocument;

private:
    std::string m_SaveError;

    /// The document written in `encoding`; null when it cannot be written so.
    std::unique_ptr<xercesc::MemBufFormatTarget> Serialise(const XMLCh* encoding) const;
    [[nodiscard]] bool Parse(const LandweaveLib::File::HxFileName* name, const unsigned char* bytes, unsigned int length,
               std::string* error);
};

} // namespace LandweaveLib::IO

namespace LandweaveLib::XML
{

/// Decides whether an element is selected.
class HxDOMSelectorPredicate
{
public:
    virtual bool operator()(const xercesc::DOMElement* element) const = 0;

protected:
    ~HxDOMSelectorPredicate() = default;
};

/// Selects every element.
class HxDOMSelectorPredicateEmpty : public HxDOMSelectorPredicate
{
public:
    bool operator()(const xercesc::DOMElement*) const override { return true; }
};

/// Selects the elements whose attribute `name`, in the local code page, equals `value` exactly; a
/// missing attribute reads as the empty text.
class HxDOMSelectorPredicateAttributeValue : public HxDOMSelectorPredicate
{
public:
    HxDOMSelectorPredicateAttributeValue(std::string name, std::string value)
        : m_Name(std::move(name)), m_Value(std::move(value))
    {
    }
    virtual ~HxDOMSelectorPredicateAttributeValue() = default;
    bool operator()(const xercesc::DOMElement* element) const override;

private:
    std::string m_Name;
    std::string m_Value;
};

/// For each element in turn, all its descendant elements named `tagName` in document order (nested
/// matches included) that `predicate` accepts.
std::vector<xercesc::DOMElement*> SelectDOMElements(const std::vector<xercesc::DOMElement*>& elements,
                                                    const std::string& tagName,
                                                    const HxDOMSelectorPredicate& predicate);

} // namespace LandweaveLib::XML
