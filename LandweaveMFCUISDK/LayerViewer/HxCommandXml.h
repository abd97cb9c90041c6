#pragma once

// The text form of command elements: children found by name, reals and integers converted
// strictly and in the C locale. Every failure is an `HxTextException` naming what could not be
// read, so that a command file either loads whole or not at all.

#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace LandweaveMFCUISDK::LayerViewer::CommandXml
{

/// "%.17g" in the C locale; infinities and not-a-number as Boost.LexicalCast writes them.
std::string FormatReal(double value);
/// The whole text as a real ("inf", "-inf" and "nan" included); anything else throws.
double ParseReal(const std::string& text);
/// The whole text as a signed 32-bit integer; anything else, or a value out of range, throws.
std::int32_t ParseInteger(const std::string& text);

/// The first element named `name` below `element`, in document order; throws when there is none.
const xercesc::DOMElement* FindChild(const xercesc::DOMElement* element, const std::string& name);
/// Every element named `name` below `element`, in document order.
std::vector<const xercesc::DOMElement*> FindAll(const xercesc::DOMElement* element, const std::string& name);
/// The attribute as UTF-8 text; a missing attribute reads as the empty text.
std::string GetAttribute(const xercesc::DOMElement* element, const std::string& name);
void SetAttribute(xercesc::DOMElement* element, const std::string& name, const std::string& value);
/// Appends a new element named `name` to `parent` and returns it.
xercesc::DOMElement* AppendChild(xercesc::DOMElement* parent, const std::string& name);

/// The attribute of the first child named `child`, converted.
double ReadReal(const xercesc::DOMElement* element, const std::string& child, const std::string& attribute);
std::int32_t ReadInteger(const xercesc::DOMElement* element, const std::string& child,
                         const std::string& attribute);

/// Sets "class" and "type" on `element`.
void SetKind(xercesc::DOMElement* element, const std::string& className, const std::string& type);
/// Appends the child `name` with the reals "X" and "Y".
void AppendPoint(xercesc::DOMElement* parent, const std::string& name, double x, double y);
/// The reals "X" and "Y" of the first child named `child`.
void ReadPoint(const xercesc::DOMElement* element, const std::string& child, double& x, double& y);

} // namespace LandweaveMFCUISDK::LayerViewer::CommandXml
