// HxXmlFile from memory: the parser with the system's settings, then a walk over the element tree
// and the selection of elements by tag.
#include "FuzzSupport.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXmlFile.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

using LandweaveLib::IO::HxXmlFile;

namespace
{
void Walk(const xercesc::DOMNode* node, int depth)
{
    for (const xercesc::DOMNode* child = node->getFirstChild(); child != nullptr && depth < 200;
         child = child->getNextSibling())
    {
        HxLocalString(child->getNodeName()).GetLocalFormAsStlString();
        if (child->getNodeValue() != nullptr)
            HxLocalString(child->getNodeValue()).GetLocalFormAsStlString();
        Walk(child, depth + 1);
    }
}

class Any : public LandweaveLib::XML::HxDOMSelectorPredicateEmpty
{
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HxXmlFile::Initialize();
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
        Walk(root, 0);
        LandweaveLib::XML::SelectDOMElements({root}, "elem", Any());
        LandweaveLib::File::GetDocumentFolder(root);
    }
    file.CloseFile();
    return 0;
}
