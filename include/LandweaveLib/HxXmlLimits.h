#pragma once

// The limits on what a parsed XML document may hold, and the parser that holds a document to them
// while it reads it, so that neither time nor memory can grow beyond the size of the file.
//
// Header-only over the XML library alone: the core library's XML file and the project validation
// library, which does not link the core library, refuse documents with this one code.

#include "LandweaveLib/HxControlCharacters.h"

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLErrorReporter.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/RefVectorOf.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace LandweaveLib::IO
{

/// The deepest nesting of elements that a parsed document may have: the root element is level 1.
/// The system's own files are a few levels deep; a deeper document is refused while it is parsed,
/// so that no walk over a document's elements can exhaust a thread's stack.
constexpr int kMaximumXmlDepth = 256;

/// The most attributes one element may carry. The system writes a handful per element; the
/// document model looks each new attribute up among those before it, so the time to build an
/// element grows with the square of their count.
constexpr std::size_t kMaximumXmlAttributes = 1000;

/// The most characters of entity replacement text that one document may expand, all expansions
/// (nested ones included) taken together. The system's files declare no entities.
constexpr std::size_t kMaximumXmlEntityText = 1000000;

/// The most entity expansions of one document, nested ones included: each costs the parser a reader
/// of its own, also for an entity without text.
constexpr std::size_t kMaximumXmlEntityExpansions = 10000;

/// A text of the XML library in the local code page; empty for null.
inline std::string LocalXmlText(const XMLCh* text)
{
    if (text == nullptr)
        return std::string();
    char* narrow = xercesc::XMLString::transcode(text);
    std::string result = narrow != nullptr ? narrow : "";
    xercesc::XMLString::release(&narrow);
    return result;
}

/// A name or text of a document as a refusal quotes it: in the local code page, its control
/// characters escaped.
inline std::string QuotedXmlText(const XMLCh* text)
{
    return EscapeControlCharacters(LocalXmlText(text));
}

/// Why a document was refused while it was parsed; `what()` is the whole reason.
class HxXmlRefusal : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A parser of the XML library (`Parser`: a DOM parser) that refuses, while it reads, a document
/// that passes one of the limits above, and the declarations through which a document could expand
/// text beyond them before any limit sees it:
/// - an element nested deeper than `kMaximumXmlDepth`, or carrying more than
///   `kMaximumXmlAttributes` attributes, before the document model takes it;
/// - more than `kMaximumXmlEntityExpansions` entity expansions, or more than
///   `kMaximumXmlEntityText` characters of replacement text, counted at every expansion in element
///   content and in attribute values alike;
/// - a parameter entity (whose expansions inside the document type are not counted) and an
///   attribute-list declaration (whose default values are copied into every element it names, and
///   may expand entities, without a count).
///
/// A refusal throws `HxXmlRefusal` out of the parse, with the reason, naming the document by the
/// subject given to `StartDocument` (`Refuse`). Call `StartDocument` before every parse: it makes the
/// scanner report each entity expansion to this parser, which must be the scanner's error reporter.
/// Fatal errors still end the parse when the scanner was set to stop at the first one.
template <class Parser> class HxLimitedXmlParser : public Parser
{
public:
    using Parser::Parser;

    /// Readies the counts for a new document, named in refusals by `subject` ("The XML file 'a.xml'").
    void StartDocument(std::string subject)
    {
        m_Subject = std::move(subject);
        m_Depth = 0;
        m_Expansions = 0;
        m_EntityText = 0;
        xercesc::XMLScanner* scanner = this->getScanner();
        // A limit of no expansions makes the scanner report every expansion as an error, which is
        // counted here and goes no further; so the scanner must not stop at that report, and the
        // stop at a real fatal error is made here instead.
        m_StopAtFatalError = scanner->getExitOnFirstFatal();
        scanner->setExitOnFirstFatal(false);
        m_ReportEveryExpansion.setEntityExpansionLimit(0);
        scanner->setSecurityManager(&m_ReportEveryExpansion);
        scanner->setErrorReporter(this);
    }

    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override
    {
        // Refused while the element is read, before the document model takes it.
        if (m_Depth >= kMaximumXmlDepth)
            throw HxXmlRefusal(m_Subject + " nests elements deeper than " + std::to_string(kMaximumXmlDepth) +
                               " levels.");
        if (attrCount > kMaximumXmlAttributes)
            throw HxXmlRefusal(m_Subject + " gives the element '" + QuotedXmlText(elemDecl.getFullName()) +
                               "' more than " + std::to_string(kMaximumXmlAttributes) + " attributes.");
        Parser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
        if (!isEmpty)
            ++m_Depth;
    }

    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override
    {
        --m_Depth;
        Parser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    }

    void entityDecl(const xercesc::DTDEntityDecl& decl, const bool isPEDecl, const bool isIgnored) override
    {
        if (isPEDecl)
            Refuse("Parameter entities are not allowed: '" + QuotedXmlText(decl.getName()) + "'.");
        Parser::entityDecl(decl, isPEDecl, isIgnored);
    }

    void startAttList(const xercesc::DTDElementDecl& elemDecl) override
    {
        // Called before the first default value is read.
        Refuse("Attribute-list declarations are not allowed: '" + QuotedXmlText(elemDecl.getFullName()) +
               "'.");
    }

    void error(const unsigned int code, const XMLCh* const domain,
               const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
               const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
               const XMLFileLoc column) override
    {
        if (code == xercesc::XMLErrs::EntityExpansionLimitExceeded &&
            xercesc::XMLString::equals(domain, xercesc::XMLUni::fgXMLErrDomain))
        {
            CountExpansion();
            return;
        }
        Parser::error(code, domain, type, text, systemId, publicId, line, column);
        if (type == xercesc::XMLErrorReporter::ErrType_Fatal && m_StopAtFatalError &&
            !this->getScanner()->getInException())
            throw static_cast<xercesc::XMLErrs::Codes>(code);
    }

protected:
    /// Refuses the document for `reason`, a sentence of its own, naming the document first: "The XML
    /// file 'a.xml' is refused. Parameter entities are not allowed: 'p'."
    [[noreturn]] void Refuse(const std::string& reason) const
    {
        throw HxXmlRefusal(m_Subject + " is refused. " + reason);
    }

private:
    /// Counts the expansion that the scanner has just begun: it reads the entity's replacement text
    /// next, from the reader it has made current.
    void CountExpansion()
    {
        const xercesc::XMLEntityDecl* entity = this->getScanner()->getReaderMgr()->getCurrentEntity();
        ++m_Expansions;
        m_EntityText += entity != nullptr ? entity->getValueLen() : 0;
        if (m_Expansions > kMaximumXmlEntityExpansions)
            throw HxXmlRefusal(m_Subject + " expands entities more than " +
                               std::to_string(kMaximumXmlEntityExpansions) + " times.");
        if (m_EntityText > kMaximumXmlEntityText)
            throw HxXmlRefusal(m_Subject + " expands entities into more than " +
                               std::to_string(kMaximumXmlEntityText) + " characters.");
    }

    std::string m_Subject = "The XML document";
    xercesc::SecurityManager m_ReportEveryExpansion;
    int m_Depth = 0;
    std::size_t m_Expansions = 0;
    std::size_t m_EntityText = 0;
    bool m_StopAtFatalError = true;
};

} // namespace LandweaveLib::IO
