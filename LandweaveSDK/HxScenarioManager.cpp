#include "LandweaveSDK/HxScenarioManager.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

using xercesc::DOMElement;

HxScenarioManager::HxScenarioManager() : m_Scenarios(nullptr) {}

HxScenarioManager::~HxScenarioManager()
{
    Clear();
}

void HxScenarioManager::Clear()
{
    if (m_Scenarios != nullptr)
        m_Scenarios->release();
    m_Scenarios = nullptr;
}

void HxScenarioManager::OnRead(const DOMElement* scenarios, HxModelController&)
{
    Clear();
    if (scenarios == nullptr)
        return;
    // The element belongs to the project's document, which is released after reading: keep a copy.
    static const XMLCh features[] = {'L', 'S', 0};
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(features);
    m_Scenarios = implementation->createDocument();
    m_Scenarios->appendChild(m_Scenarios->importNode(scenarios, true));
}

void HxScenarioManager::OnWrite(DOMElement* scenarios) const
{
    if (m_Scenarios == nullptr || scenarios == nullptr)
        return;
    const DOMElement* kept = m_Scenarios->getDocumentElement();
    xercesc::DOMDocument* target = scenarios->getOwnerDocument();
    const xercesc::DOMNamedNodeMap* attributes = kept->getAttributes();
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
    {
        const auto* attribute = static_cast<const xercesc::DOMAttr*>(attributes->item(i));
        scenarios->setAttributeNode(static_cast<xercesc::DOMAttr*>(target->importNode(attribute, true)));
    }
    for (const xercesc::DOMNode* child = kept->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
        scenarios->appendChild(target->importNode(child, true));
}

bool HxScenarioManager::WriteMasterScenario(DOMElement*, int) const
{
    return false;
}

bool HxScenarioManager::WriteActiveSubScenario(DOMElement*, int) const
{
    return false;
}
