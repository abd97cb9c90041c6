#pragma once

#include "LandweaveLib/HxMap.h"
#include "LandweaveSDK/HxMapElement.h"

#include <string>
#include <vector>

/// A network published by a block, with its legend files, the property fields handed to viewers and
/// whether viewers show its nodes and links. The map is not owned and must outlive the element;
/// copies refer to the same map and block.
class HxNetworkMapElement : public HxMapElement
{
public:
    HxNetworkMapElement(const HxMap& map, const MapID& id, const std::string& displayName,
                        const std::vector<std::string>& legendFiles, const std::vector<std::string>& masterFields,
                        bool calculated, bool editable, bool showNodes, bool showLinks,
                        const std::string& standardLayersGroup);
    HxNetworkMapElement(const HxNetworkMapElement& other);
    HxNetworkMapElement& operator=(const HxNetworkMapElement& other);
    ~HxNetworkMapElement() override;

    /// Calls the visitor's network `Visit`.
    void Accept(HxMapVisitor& visitor) override;
    const HxMap& GetMap() const override { return *m_Map; }
    const std::vector<std::string>& GetLegendFiles() const { return m_LegendFiles; }
    const std::vector<std::string>& GetMasterFields() const { return m_MasterFields; }
    bool ShowNodes() const { return m_ShowNodes; }
    bool ShowLinks() const { return m_ShowLinks; }

private:
    const HxMap* m_Map;
    std::vector<std::string> m_LegendFiles;
    std::vector<std::string> m_MasterFields;
    bool m_ShowNodes;
    bool m_ShowLinks;
};
