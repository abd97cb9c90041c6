#pragma once

// XML helpers of the framework's tests: documents parsed from text, elements as text, and the
// program's folder as the folder of plug-in libraries.

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxXmlFile.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>

#include <string>

namespace SdkTest
{

/// A document parsed from `text`; a text that does not parse fails the test that made it.
class ParsedXml
{
public:
    explicit ParsedXml(const std::string& text);
    const xercesc::DOMElement* Root() const { return m_File.GetRoot(); }
    /// The first child element of the root named `name`.
    const xercesc::DOMElement* Child(const std::string& name) const;

private:
    LandweaveLib::IO::HxXmlFile m_File;
};

/// `node` and everything below it as compact XML text.
std::string Serialise(const xercesc::DOMNode* node);

/// `text` (UTF-8) in the character encoding named `encoding`, as the XML library transcodes it.
std::string Encode(const std::string& text, const std::string& encoding);
/// `bytes` read in the character encoding named `encoding`, as UTF-8.
std::string Decode(const std::string& bytes, const std::string& encoding);

/// Loads plug-in libraries from the folder the tests are built in while the test runs.
class PluginTest : public ::testing::Test
{
protected:
    PluginTest();
    ~PluginTest() override;

private:
    boost::filesystem::path m_SavedBase;
};

} // namespace SdkTest
