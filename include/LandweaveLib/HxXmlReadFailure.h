#pragma once

// Why a value could not be read from an XML element. The value readers of project and scenario files
// answer only whether they read a value; the ones that fail note here, for the calling thread, which
// element failed, the text it held and why, so that the code that reports the failure can name them.
// A reporter clears the note before it reads and describes it after a failed read. The first failure
// noted after the clearing is kept: an item or member that fails is the cause of the failure of the
// list or record around it.

#include <xercesc/dom/DOMElement.hpp>

#include <cstddef>
#include <string>

namespace LandweaveLib::XML
{

/// The most characters of an element's text that a description quotes; a longer text is cut there
/// and "..." follows.
constexpr std::size_t kMaximumQuotedXmlText = 80;

/// Forgets what was noted on this thread.
void ClearXmlReadFailure();

/// Notes that `element` holds `text`, which is no value because it `reason` ("is not a whole
/// number"), unless a failure was noted since the last clearing.
void NoteXmlReadFailure(const xercesc::DOMElement* element, const std::string& text,
                        const std::string& reason);

/// Notes that `parent` has no child element `name` (`parent` may be null), unless a failure was
/// noted since the last clearing.
void NoteMissingXmlElement(const xercesc::DOMElement* parent, const std::string& name);

/// The noted failure as a sentence: "The element '<path>' holds '<text>', which <reason>." or "The
/// element '<path>' is missing.", the path leading from below `from` (from the document's root
/// element when `from` is null or no ancestor) to the element, elements joined by "/" and an element
/// that has siblings of its name followed by its place among them ("elem[2]"). Empty when nothing
/// was noted.
std::string DescribeXmlReadFailure(const xercesc::DOMElement* from);

/// `message` followed by a blank and the description of the noted failure, when there is one.
std::string WithXmlReadFailure(const std::string& message, const xercesc::DOMElement* from);

} // namespace LandweaveLib::XML
