#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace
{
const XMLCh StandardLayersName[] = {'S', 't', 'a', 'n', 'd', 'a', 'r', 'd', 'L', 'a', 'y', 'e', 'r', 's', 0};
} // namespace

HxStandardLayerManager::HxStandardLayerManager() = default;

HxStandardLayerManager::~HxStandardLayerManager()
{
    if (m_Kept != nullptr)
        m_Kept->release();
}

bool HxStandardLayerManager::OnRead(const DOMElement* element)
{
    const DOMElement* found = nullptr;
    for (const DOMNode* child = element != nullptr ? element->getFirstChild() : nullptr;
         child != nullptr && found == nullptr; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE &&
            xercesc::XMLString::equals(child->getNodeName(), StandardLayersName))
            found = static_cast<const DOMElement*>(child);

    // Copy first: `element` may belong to the document about to be released.
    DOMDocument* kept = nullptr;
    if (found != nullptr)
    {
        static const XMLCh core[] = {'C', 'o', 'r', 'e', 0};
        kept = xercesc::DOMImplementationRegistry::getDOMImplementation(core)->createDocument(
            nullptr, StandardLayersName, nullptr);
        kept->replaceChild(kept->importNode(found, true), kept->getDocumentElement())->release();
    }
    if (m_Kept != nullptr)
        m_Kept->release();
    m_Kept = kept;
    return true;
}

bool HxStandardLayerManager::OnWrite(DOMElement* element) const
{
    if (m_Kept != nullptr && element != nullptr)
        element->appendChild(element->getOwnerDocument()->importNode(m_Kept->getDocumentElement(), true));
    return true;
}

LandweaveLib::File::HxFileNameCollection HxStandardLayerManager::GetExternalFileNames() const
{
    return {};
}

void HxStandardLayerManager::SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection&) {}

void HxStandardLayerManager::Init() {}

void HxStandardLayerManager::Cleanup(bool) {}
