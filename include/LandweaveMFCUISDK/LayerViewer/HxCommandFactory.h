#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCommand.h"

#include <xercesc/util/XercesDefs.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class HxLayer;

namespace LandweaveMFCUISDK::LayerViewer
{

/// Makes a command from its XML element, over the layer it edits.
class HxCommandFactoryBase
{
public:
    virtual ~HxCommandFactoryBase();
    /// A new command for `element` over `layer`, not yet read from the element; null when this
    /// factory makes no command of the element's kind.
    virtual std::unique_ptr<HxCommand> Create(const xercesc::DOMElement* element, HxLayer* layer) = 0;
};

/// Grid commands by the element's "type": "pentool" over the cell of its "rowCol" child, and
/// "floodfill", which has no element form and throws `HxTextException` "Implement me".
class HxGridCommandFactory : public HxCommandFactoryBase
{
public:
    using Creator = std::function<std::unique_ptr<HxCommand>(const xercesc::DOMElement*, HxLayer*)>;

    HxGridCommandFactory();
    /// The creator's command for the element's "type"; null for a type without one. A "pentool"
    /// needs a grid layer whose data holds the cell, else it throws `HxTextException`.
    std::unique_ptr<HxCommand> Create(const xercesc::DOMElement* element, HxLayer* layer) override;

private:
    std::map<std::string, Creator> m_Creators;
};

/// Network commands are not made from elements: `Create` answers null for every element.
class HxNetworkCommandFactory : public HxCommandFactoryBase
{
public:
    std::unique_ptr<HxCommand> Create(const xercesc::DOMElement* element, HxLayer* layer) override;
};

/// Chooses the sub-factory by the element's "class": "gridcommand" or "networkcommand".
class HxCommandFactory : public HxCommandFactoryBase
{
public:
    HxCommandFactory();
    HxCommandFactory(const HxCommandFactory&) = delete;
    HxCommandFactory& operator=(const HxCommandFactory&) = delete;

    /// The sub-factory's command for the element; null for a class without a sub-factory.
    std::unique_ptr<HxCommand> Create(const xercesc::DOMElement* element, HxLayer* layer) override;

private:
    HxNetworkCommandFactory m_NetworkFactory;
    HxGridCommandFactory m_GridFactory;
    std::map<std::string, HxCommandFactoryBase*> m_Factories;
};

} // namespace LandweaveMFCUISDK::LayerViewer
