// File names: the path grammar in every operation that interprets a name (normal form, relative and
// full forms, equality, the invalid-character replacement) and the XML reading and writing of a
// name against a document's folder. The first byte chooses the flags (among them: the name is one of
// this machine; the document's folder holds a '\'), the rest holds up to three names separated by
// line ends: the name, a base and a second name.
#include "FuzzSupport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <cstdio>
#include <cstdlib>

using LandweaveLib::File::HxFileName;
using LandweaveLib::XML::HxXMLString;

namespace
{
LandweaveLib::IO::HxXmlFile* g_Document = nullptr;

void Check(bool condition, const char* what, const std::string& name, const std::string& result)
{
    if (!condition)
    {
        std::fprintf(stderr, "fuzz_file_name: %s: '%s' gives '%s'\n", what, name.c_str(), result.c_str());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing can be parsed without the XML platform.
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
        std::abort();
    g_Document = new LandweaveLib::IO::HxXmlFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    std::vector<std::string> parts = LandweaveFuzz::Split(LandweaveFuzz::Text(data + 1, size - 1), "\n");
    parts.resize(3);
    const std::string& text = parts[0];
    const std::string& base = parts[1];
    const std::string& other = parts[2];

    // A name of this machine reads only '/' as a separator.
    const HxFileName name = (flags & 8) != 0 ? HxFileName::FromLocalName(text) : HxFileName(text);
    name.IsNoFile();
    name.GetString();
    name.GetNative();
    name.GetDisplayName();
    (void)(name == other);
    (void)(name == HxFileName(base));
    (void)(name == boost::filesystem::path(other));

    // The normal form is a fixed point.
    HxFileName normal(name);
    normal.Normalise();
    HxFileName twice(normal);
    twice.Normalise();
    Check(twice.GetString() == normal.GetString(), "normalising twice changes the name", text,
          twice.GetString());

    name.GetRelativePath(base, (flags & 1) != 0);
    HxFileName(base).GetFullPath(text, (flags & 2) != 0);
    name.GetFullPath(other, (flags & 4) != 0);
    LandweaveLib::File::ReplaceInvalidFileSystemCharacters(text);

    // Through the XML form, as project files store names. A document of its own for each input: the
    // nodes of a document are only freed with it.
    // The document lies in a folder whose name holds a '\' too: a folder of this machine.
    const std::string folder = (flags & 16) != 0 ? "/lit\\xe9/names.xml" : "/documents/names.xml";
    if (!g_Document->NewFile(HxFileName::FromLocalName(LandweaveFuzz::ProcessFolder() + folder), "Names", ""))
    {
        std::fprintf(stderr, "fuzz_file_name: no document could be made\n");
        std::abort();
    }
    xercesc::DOMDocument* document = g_Document->GetDocument();
    xercesc::DOMElement* root = g_Document->GetRoot();
    xercesc::DOMElement* stored = document->createElement(HxXMLString("File").GetUnicodeForm());
    root->appendChild(stored);
    stored->appendChild(document->createTextNode(HxXMLString(text).GetUnicodeForm()));
    HxFileName read;
    read.OnRead(stored);
    xercesc::DOMElement* written = document->createElement(HxXMLString("File").GetUnicodeForm());
    root->appendChild(written);
    read.OnWrite(written);
    // What a document wrote reads back as the same file, unless what it wrote holds a '\': a folder's
    // name of this machine outside the document's folder (a stored name reads it as a separator).
    HxFileName back;
    back.OnRead(written);
    const std::string writtenText = HxLocalString(written->getTextContent()).GetLocalFormAsStlString();
    Check(back == read || writtenText.find('\\') != std::string::npos,
          "a name written into a document reads back as another", text, back.GetString());
    return 0;
}
