/*
 * Carries the children of a settings element from reading to writing without interpreting them.
 * OnRead copies them into a private document that this object owns, and OnWrite puts copies of
 * them into the element it is given. A null m_GuiSettings means that nothing has been read, and
 * copying such an object gives another empty one. No interface is built here: Construct returns
 * null, and the file hooks do nothing.
 */
#include "LandweaveSDK/HxUserInterface.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMNode.hpp>

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace
{
// The caller owns the document and must end it with release(). Its root element is there to hold
// any number of copied children, since a document takes only one element itself.
DOMDocument* NewHolder()
{
    static const XMLCh core[] = {'C', 'o', 'r', 'e', 0};
    static const XMLCh root[] = {'G', 'u', 'i', 'S', 'e', 't', 't', 'i', 'n', 'g', 's', 0};
    return xercesc::DOMImplementationRegistry::getDOMImplementation(core)->createDocument(nullptr, root,
                                                                                          nullptr);
}
} // namespace

HxUserInterface::HxUserInterface() : m_GuiSettings(nullptr) {}

HxUserInterface::HxUserInterface(const HxUserInterface& other) : m_GuiSettings(nullptr)
{
    if (other.m_GuiSettings != nullptr)
        Keep(other.m_GuiSettings->getDocumentElement());
}

HxUserInterface& HxUserInterface::operator=(const HxUserInterface& other)
{
    if (this != &other)
        Keep(other.m_GuiSettings != nullptr ? other.m_GuiSettings->getDocumentElement() : nullptr);
    return *this;
}

HxUserInterface::~HxUserInterface()
{
    Forget();
}

void HxUserInterface::OpenFile(const char*) {}

void HxUserInterface::CloseFile() {}

bool HxUserInterface::OnRead(const DOMElement* element)
{
    Keep(element);
    return true;
}

bool HxUserInterface::OnWrite(DOMElement* element) const
{
    // The old children go even when nothing is kept, so the element then ends up empty. Xerces
    // refuses to release a node that still has a parent, hence the removal first.
    while (DOMNode* child = element->getFirstChild())
        element->removeChild(child)->release();
    if (m_GuiSettings == nullptr)
        return true;
    // A DOM node belongs to one document, so the children are imported as deep copies and the kept
    // ones stay for a later write.
    DOMDocument* target = element->getOwnerDocument();
    for (const DOMNode* child = m_GuiSettings->getDocumentElement()->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
        element->appendChild(target->importNode(child, true));
    return true;
}

HxUIManager* HxUserInterface::Construct(wxMDIParentFrame&, HxModelController&, HxSettings*)
{
    return nullptr;
}

void HxUserInterface::Destruct() {}

void HxUserInterface::Keep(const DOMElement* element)
{
    // Copy first: `element` may live in the document about to be released.
    DOMDocument* kept = nullptr;
    if (element != nullptr)
    {
        kept = NewHolder();
        DOMElement* root = kept->getDocumentElement();
        for (const DOMNode* child = element->getFirstChild(); child != nullptr;
             child = child->getNextSibling())
            root->appendChild(kept->importNode(child, true));
    }
    // Coming after the copy, this leaves the old settings in place if an import throws.
    Forget();
    m_GuiSettings = kept;
}

void HxUserInterface::Forget()
{
    if (m_GuiSettings != nullptr)
        m_GuiSettings->release();
    m_GuiSettings = nullptr;
}
