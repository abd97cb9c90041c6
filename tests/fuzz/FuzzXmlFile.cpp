// HxXmlFile from memory: the parser with the system's settings, then a walk over the element tree
// and the selection of elements by tag.
#include "FuzzSupport.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXmlFile.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdlib>

using LandweaveLib::IO::HxXmlFile;

namespace
{
// Every node below `node`, by recursion as the system's readers walk: the parser's limit on nesting
// is the walk's only bound.
void Walk(const xercesc::DOMNode* node)
{
    for (const xercesc::DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    {
        HxLocalString(child->getNodeName()).GetLocalFormAsStlString();
        if (child->getNodeValue() != nullptr)
            HxLocalString(child->getNodeValue()).GetLocalFormAsStlString();
        Walk(child);
    }
}

class Any : public LandweaveLib::XML::HxDOMSelectorPredicateEmpty
{
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing can be parsed without the XML platform.
    if (!HxXmlFile::Initialize())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HxXmlFile file;
    std::string error;
    if (!file.OpenFileFromMemory(data, static_cast<unsigned int>(size), &error))
        return 0;
    file.GetFileName();
    if (xercesc::DOMElement* root = file.GetRoot())
    {
        Walk(root);
        LandweaveLib::XML::SelectDOMElements({root}, "elem", Any());
        LandweaveLib::File::GetDocumentFolder(root);
    }
    file.CloseFile();
    return 0;
}
