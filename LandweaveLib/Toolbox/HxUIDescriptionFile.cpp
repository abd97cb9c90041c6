/*
 * Reads the description of a user interface from an XML file into `m_Name`, `m_UIManager` and
 * `m_PolicyUI`. `OpenFile` has the base class parse the file and passes the root element to
 * `OnRead`, which walks the sections. Sections that occur once are looked up among the direct
 * children with `FirstChild`, repeated elements at any depth with `Below`. A missing section turns
 * the answer to false but does not stop the reading, so whatever was found is stored even then.
 */
#include "LandweaveLib/HxUIDescriptionFile.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"

#include <xercesc/util/XMLString.hpp>

namespace LandweaveLib::Toolbox
{

namespace
{
using xercesc::DOMElement;

/// The first child element of `parent` named `name`, or null.
const DOMElement* FirstChild(const DOMElement* parent, const char* name)
{
    // The name is converted once, before the loop, and must outlive it, as the comparison uses its
    // Unicode form. The comparison is exact, including case.
    const LandweaveLib::XML::HxXMLString tag(name);
    for (const DOMElement* child = parent->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling())
        if (xercesc::XMLString::equals(child->getTagName(), tag.GetUnicodeForm()))
            return child;
    return nullptr;
}

std::string Attribute(const DOMElement* element, const char* name)
{
    // The DOM answers an empty string for an attribute that is absent, so callers cannot tell a
    // missing attribute from an empty one.
    const LandweaveLib::XML::HxXMLString attribute(name);
    return HxLocalString(element->getAttribute(attribute.GetUnicodeForm())).GetLocalFormAsStlString();
}

/// Every element named `name` below `parent`, at any depth and in document order.
std::vector<DOMElement*> Below(const DOMElement* parent, const char* name)
{
    // The selection only reads the elements it is given.
    return LandweaveLib::XML::SelectDOMElements({const_cast<DOMElement*>(parent)}, name,
                                                LandweaveLib::XML::HxDOMSelectorPredicateEmpty());
}
} // namespace

HxUIDescriptionFile::HxUIDescriptionFile() = default;
HxUIDescriptionFile::~HxUIDescriptionFile() = default;

// False can mean that the file could not be parsed or that it was parsed but is incomplete; the
// answer does not tell which.
bool HxUIDescriptionFile::OpenFile(const LandweaveLib::File::HxFileName& name)
{
    if (!HxXmlFile::OpenFile(name, nullptr))
        return false;
    const DOMElement* root = GetRoot();
    return root != nullptr && OnRead(root);
}

bool HxUIDescriptionFile::OnRead(const DOMElement* root)
{
    if (root == nullptr)
        return false;
    // Lowered instead of returning at once, so that the remaining sections are still read. Only
    // sections count: a missing attribute leaves its field empty and the description complete.
    bool complete = true;
    m_Name = Attribute(root, "uimanager_name");

    if (const DOMElement* manager = FirstChild(root, "UIManager"))
    {
        m_UIManager.name = Attribute(manager, "name");
        m_UIManager.currency = Attribute(manager, "currency");
    }
    else
        complete = false;

    // This section is optional, but once present it needs both Navigation and Content. A root with
    // only UIManager gives true; one whose PolicyUI has Navigation but no Content gives false,
    // with the page groups stored all the same.
    if (const DOMElement* policy = FirstChild(root, "PolicyUI"))
    {
        if (const DOMElement* navigation = FirstChild(policy, "Navigation"))
        {
            m_PolicyUI.navigationName = Attribute(navigation, "name");
            for (const DOMElement* groupElement : Below(navigation, "pagegroup"))
            {
                HxPageGroup group;
                group.title = Attribute(groupElement, "title");
                // The search starts at the group, not at the navigation, which is what assigns
                // pages to their group. As it reaches any depth, a page in a nested group is
                // listed under the outer group as well as under its own.
                for (const DOMElement* pageElement : Below(groupElement, "page"))
                {
                    HxPage page;
                    page.title = Attribute(pageElement, "title");
                    page.viewName = Attribute(pageElement, "viewname");
                    page.bitmapResourceId = Attribute(pageElement, "bitmap_resource_id");
                    group.pages.push_back(std::move(page));
                }
                m_PolicyUI.pageGroups.push_back(std::move(group));
            }
        }
        else
            complete = false;

        if (const DOMElement* content = FirstChild(policy, "Content"))
        {
            for (const DOMElement* dialogElement : Below(content, "MainWindowContentDialog"))
            {
                HxContentDialog dialog;
                dialog.name = Attribute(dialogElement, "name");
                dialog.resourceId = Attribute(dialogElement, "resource_id");
                m_PolicyUI.contentDialogs.push_back(std::move(dialog));
            }
        }
        else
            complete = false;
    }

    // Modeller descriptions are not supported.
    if (FirstChild(root, "ModelerUI") != nullptr)
        complete = false;
    return complete;
}

} // namespace LandweaveLib::Toolbox
