/*
 * Collects the errors that a Xerces DOM parser reports into one growing text and counts them. The
 * parser calls handleError, which counts and then hands over to DoHandleError for the text. Both
 * the count and the text accumulate until ResetErrors, so reset before using the handler for
 * another document.
 */
#include "LandweaveLib/HxLandweaveDOMErrorHandler.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxLocalString.h"

#include <xercesc/dom/DOMLocator.hpp>

using namespace xercesc;

HxLandweaveDOMErrorHandler::HxLandweaveDOMErrorHandler() : m_ErrorCount(0) {}

HxLandweaveDOMErrorHandler::~HxLandweaveDOMErrorHandler() = default;

bool HxLandweaveDOMErrorHandler::handleError(const DOMError& error)
{
    ++m_ErrorCount;
    return DoHandleError(error);
}

void HxLandweaveDOMErrorHandler::ResetErrors()
{
    m_ErrorCount = 0;
    m_ErrorMessage.clear();
}

bool HxLandweaveDOMErrorHandler::DoHandleError(const DOMError& error)
{
    switch (error.getSeverity())
    {
    case DOMError::DOM_SEVERITY_WARNING: m_ErrorMessage += "Warning"; break;
    case DOMError::DOM_SEVERITY_ERROR: m_ErrorMessage += "Error"; break;
    default: m_ErrorMessage += "Fatal error"; break;
    }
    const DOMLocator* location = error.getLocation();
    // An error may come without a location; it is then reported with a null URI and position 0, 0.
    const XMLCh* uri = location != nullptr ? location->getURI() : nullptr;
    const unsigned long long line = location != nullptr ? location->getLineNumber() : 0;
    const unsigned long long column = location != nullptr ? location->getColumnNumber() : 0;
    // The file's name and the parser's message may quote the document's own text.
    m_ErrorMessage +=
        " in file '" + LandweaveLib::EscapeControlCharacters(HxLocalString(uri).GetLocalFormAsStlString());
    m_ErrorMessage += "'\nat line " + std::to_string(line);
    m_ErrorMessage += ", char " + std::to_string(column);
    m_ErrorMessage += "\nMessage:\n" + LandweaveLib::EscapeControlCharacters(
                                           HxLocalString(error.getMessage()).GetLocalFormAsStlString());
    m_ErrorMessage += "\n";
    // False tells Xerces to stop processing where it can, and warnings get the same answer.
    return false;
}
