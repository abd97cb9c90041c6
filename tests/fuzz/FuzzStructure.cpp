// The structure-only project file: a file whose model structure reads is written back, saved and
// opened again, and the second reading must give the same tree (names, libraries, type names, the
// variables' tags, attributes and texts, the connections).
#include "FuzzSupport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveSDK/HxWeaveprojectFile.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

using LandweaveLib::File::HxFileName;
using LandweaveSDK::HxWeaveprojectFile;

namespace
{
class ProjectFile : public HxWeaveprojectFile
{
public:
    bool WriteBack() { return WriteModel(GetModel(), GetModelElement()); }
};

std::string Local(const XMLCh* text)
{
    return text != nullptr ? HxLocalString(text).GetLocalFormAsStlString() : std::string();
}

/// The node's text without white space: the writer's indentation changes only white space.
std::string Content(const xercesc::DOMNode* node)
{
    std::string text;
    for (char c : Local(node->getTextContent()))
        if (!std::isspace(static_cast<unsigned char>(c)))
            text += c;
    return text;
}

/// A variable's tag, attributes in the document's order and its text.
std::string Describe(const xercesc::DOMElement* variable)
{
    std::string text = "<" + Local(variable->getTagName());
    if (const xercesc::DOMNamedNodeMap* attributes = variable->getAttributes())
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
            text += " " + Local(attributes->item(i)->getNodeName()) + "=[" +
                    Local(attributes->item(i)->getNodeValue()) + "]";
    return text + ">" + Content(variable) + "\n";
}

std::string Describe(const HxWeaveprojectFile::HxCompositeModelBlock& composite)
{
    std::string text;
    for (const HxWeaveprojectFile::HxModelBlock* child : composite.GetChildren())
    {
        text += "block [" + child->GetName() + "] [" + child->GetLibrary() + "]\n";
        if (const auto* inner = dynamic_cast<const HxWeaveprojectFile::HxCompositeModelBlock*>(child))
            text += "{\n" + Describe(*inner) + "}\n";
        else if (const auto* elementary =
                     dynamic_cast<const HxWeaveprojectFile::HxElementaryModelBlock*>(child))
        {
            text += "type [" + elementary->GetTypeName() + "]\n";
            for (const xercesc::DOMElement* variable : elementary->GetVariables())
                text += Describe(variable);
        }
    }
    for (const HxWeaveprojectFile::HxConnection& connection : composite.GetConnections())
        text += "connection [" + connection.inputModelBlock + "] [" + connection.inputPort + "] [" +
                connection.outputModelBlock + "] [" + connection.outputPort + "]\n";
    return text;
}

[[noreturn]] void Fail(const std::string& what, const std::string& detail = std::string())
{
    std::fprintf(stderr, "fuzz_structure: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing can be parsed without the XML platform.
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input =
        LandweaveFuzz::WriteInputFile("project.weaveproj", LandweaveFuzz::Text(data, size));
    std::string first;
    const std::string saved = LandweaveFuzz::ProcessFolder() + "/saved.weaveproj";
    {
        ProjectFile file;
        if (!file.OpenFile(HxFileName(input)) || !file.ReadModelStructure())
            return 0;
        first = Describe(file.GetModel());
        // A name that is no XML name cannot be written back; the file then stays unsaved.
        if (!file.WriteBack())
            return 0;
        if (!file.SaveFile(HxFileName(saved)))
            Fail("a written-back structure cannot be saved: " + file.GetSaveError());
    }
    ProjectFile again;
    if (!again.OpenFile(HxFileName(saved)))
        Fail("a saved file does not open again");
    if (!again.ReadModelStructure())
        Fail("the structure of a saved file does not read again");
    const std::string second = Describe(again.GetModel());
    if (second != first)
        Fail("the structure changed on the round trip", "read:\n" + first + "read again:\n" + second);
    return 0;
}
