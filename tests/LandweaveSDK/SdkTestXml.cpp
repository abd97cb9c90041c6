/*
 * Turns text into parsed XML and back, converts strings between character encodings, and points
 * plug-in loading at the test build folder. Parsing and both conversions first make sure the XML
 * platform is running, while serialising relies on whoever made the node having done so. The
 * plug-in fixture changes a static path shared by the whole process, so its constructor and
 * destructor work as a pair.
 */
#include "SdkTestXml.h"

#include "LandweaveLib/HxXMLString.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveTestSupport.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <stdexcept>

using LandweaveLib::XML::HxXMLString;

namespace SdkTest
{

ParsedXml::ParsedXml(const std::string& text)
{
    LandweaveTest::EnsureXmlPlatform();
    std::string error;
    // Throwing from the constructor means no test ever holds an object whose text failed to parse.
    if (!m_File.OpenFileFromMemory(reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<unsigned int>(text.size()), &error))
        throw std::invalid_argument("Test XML does not parse: " + error);
}

std::string Encode(const std::string& text, const std::string& encoding)
{
    LandweaveTest::EnsureXmlPlatform();
    // Xerces converts only to or from UTF-16, hence two steps: "é" is C3 A9 in UTF-8, one UTF-16
    // unit, then the single byte E9 in ISO-8859-1.
    const xercesc::TranscodeFromStr utf16(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                                          "UTF-8");
    const xercesc::TranscodeToStr bytes(utf16.str(), utf16.length(), encoding.c_str());
    // The explicit length matters because encoded bytes may contain zeros, as "A" does in UTF-16.
    return std::string(reinterpret_cast<const char*>(bytes.str()), bytes.length());
}

std::string Decode(const std::string& bytes, const std::string& encoding)
{
    LandweaveTest::EnsureXmlPlatform();
    const xercesc::TranscodeFromStr utf16(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                          encoding.c_str());
    const xercesc::TranscodeToStr utf8(utf16.str(), utf16.length(), "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

const xercesc::DOMElement* ParsedXml::Child(const std::string& name) const
{
    return FindChildElement(Root(), name);
}

std::string Serialise(const xercesc::DOMNode* node)
{
    using namespace xercesc;
    DOMImplementation* implementation =
        DOMImplementationRegistry::getDOMImplementation(HxXMLString("LS").GetUnicodeForm());
    DOMLSSerializer* writer = implementation->createLSSerializer();
    // Without this the text would begin with an XML declaration, and comparisons with a bare
    // element would fail.
    writer->getDomConfig()->setParameter(XMLUni::fgDOMXMLDeclaration, false);
    MemBufFormatTarget target;
    DOMLSOutput* output = implementation->createLSOutput();
    output->setByteStream(&target);
    output->setEncoding(HxXMLString("UTF-8").GetUnicodeForm());
    writer->write(node, output);
    // The text is copied out because the buffer belongs to the local target.
    std::string text(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    output->release();
    writer->release();
    return text;
}

// The old path is saved in the initialiser list, before the body overwrites it.
PluginTest::PluginTest() : m_SavedBase(HxDynamicLibrary::m_BasePath)
{
    HxDynamicLibrary::m_BasePath = LANDWEAVE_BIN_DIR;
}

PluginTest::~PluginTest()
{
    HxDynamicLibrary::m_BasePath = m_SavedBase;
}

} // namespace SdkTest
