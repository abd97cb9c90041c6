#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerBase.h"

#include "LandweaveLib/HxFileName.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/intrusive_ptr.hpp>
#include <sigc++/trackable.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class HxNetworkMapElement;

class HxInterfacePortBase;
class HxNetwork2;
class HxNetworkLayer;
class HxOutputPortBase;

/// A read-only network layer over `network` with the default legend files ("LinkColour.txt",
/// "LinkWidth.txt", "NodeColour.txt", "NodeWidth.txt"), "AccType" as every master field and nodes
/// and links shown. The network is not copied: the caller keeps it alive while the layer exists.
boost::intrusive_ptr<HxNetworkLayer> CreateNetworkLayer(const HxNetwork2& network, const std::string& name);
/// A read-only network layer over `network`, which the caller keeps alive while the layer exists.
boost::intrusive_ptr<HxNetworkLayer>
CreateNetworkLayer(const HxNetwork2& network, const std::string& name, const std::string& linkColourLegend,
                   const std::string& linkWidthLegend, const std::string& nodeColourLegend,
                   const std::string& nodeWidthLegend, const std::string& colourField,
                   const std::string& widthField, const std::string& nodeColourField,
                   const std::string& nodeRadiusField, bool showNodes, bool showLinks);
/// An editable network layer over `network`, which the caller keeps alive while the layer exists. A
/// layer that shows links allows no single nodes to be added, one that hides them no links.
boost::intrusive_ptr<HxNetworkLayer>
CreateNetworkLayerEditable(HxNetwork2& network, const std::string& name, const std::string& linkColourLegend,
                           const std::string& linkWidthLegend, const std::string& nodeColourLegend,
                           const std::string& nodeWidthLegend, const std::string& colourField,
                           const std::string& widthField, const std::string& nodeColourField,
                           const std::string& nodeRadiusField, bool showNodes, bool showLinks);

/// The recipe of a network layer: legend files, master fields and which elements are shown. The
/// port factories fill in the defaults; `CreateLayer` is left to the subclasses.
class HxCreateNetworkLayer : public HxCreateLayerBase
{
public:
    HxCreateNetworkLayer() = default;
    ~HxCreateNetworkLayer() override;

    /// "HxNetworkLayer".
    std::string GetLayerTypeName() const override;

    /// Each non-empty argument replaces the stored legend file; an empty one keeps it.
    void SetLegends(const std::string& linkColour, const std::string& linkWidth,
                    const std::string& nodeColour, const std::string& nodeWidth);
    /// Each non-empty argument replaces the stored master field; an empty one keeps it.
    void SetMasterField(const std::string& colour, const std::string& width, const std::string& nodeColour,
                        const std::string& nodeRadius);
    void SetShowNodes(bool show) { m_ShowNodes = show; }
    void SetShowLinks(bool show) { m_ShowLinks = show; }
    /// The map element's legend files, master fields and what it shows; an element with fewer than
    /// four legend files or master fields keeps the stored ones for the others.
    void ApplyElementSettings(const HxNetworkMapElement& element);

    /// Link colour, link width, node colour, node width.
    const std::string& GetLegend(int which) const { return m_Legends[static_cast<std::size_t>(which)]; }
    /// Link colour, link width, node colour, node radius.
    const std::string& GetMasterField(int which) const
    {
        return m_MasterFields[static_cast<std::size_t>(which)];
    }
    bool GetShowNodes() const { return m_ShowNodes; }
    bool GetShowLinks() const { return m_ShowLinks; }

protected:
    /// The default legend files and "AccType" as every master field.
    void SetDefaults();
    /// A network layer over `network` with this recipe, named `name`; `shared` keeps the network
    /// alive for as long as the layer exists (null: the caller keeps it alive).
    boost::intrusive_ptr<HxNetworkLayer> MakeLayer(HxNetwork2* network, std::shared_ptr<HxNetwork2> shared,
                                                   const std::string& name, bool editable) const;

    std::string m_Legends[4];
    std::string m_MasterFields[4];
    bool m_ShowNodes = true;
    bool m_ShowLinks = true;
};

/// A read-only network layer over the network that a model block's output port publishes. There is
/// no built-in network port type: a port's network is found only through a registered custom type.
/// The network stays the port's; the port's destroyed signal calls the change callback, which
/// closes the window before the network goes. Never modified, never saved.
class HxCreateNetworkLayerFromOutputPort : public HxCreateNetworkLayer, public sigc::trackable
{
public:
    /// The network of `port` when it is of the registered type, else null.
    using GetNetworkFunction = std::function<const HxNetwork2*(HxOutputPortBase* port, int index)>;

    /// `port` must not be null.
    HxCreateNetworkLayerFromOutputPort(const std::string& displayName, HxOutputPortBase* port, int index);
    HxCreateNetworkLayerFromOutputPort(HxOutputPortBase* port, int index);
    ~HxCreateNetworkLayerFromOutputPort() override;

    void SetDisplayName(const std::string& name) { m_DisplayName = name; }
    const std::string& GetDisplayName() const { return m_DisplayName; }

    /// A read-only layer over the port's network, or null (the callback is then not stored).
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) override;

    /// Registers a custom port type; an existing registration of the name is kept.
    static void AddCustomNetworkType(const std::string& typeName, GetNetworkFunction getNetwork);
    /// Removes the name; an absent name is ignored.
    static void RemoveCustomNetworkType(const std::string& typeName);

    static std::map<std::string, GetNetworkFunction> m_GetNetworkFromOutputPortCallbacks;

protected:
    /// The first non-null answer of the registered types in name order; null when none answers.
    const HxNetwork2* GetNetworkFromOutputPort() const;
    void OnOutputPortDestroyed(const HxOutputPortBase& port);

private:
    std::string m_DisplayName;
    HxOutputPortBase* m_Port;
    int m_Index;
    /// Set on the window thread, called from port signals that the simulation thread may fire.
    std::function<void()> m_Changed;
    mutable std::mutex m_ChangedMutex;
};

/// A network layer over the shape file that a model block's interface port names: a
/// `HxParamInterfacePort<HxFileName>` or a registered custom type. The factory reads the file into a
/// network of its own at each `CreateLayer`; the network is shared with the layers made over it, so
/// a layer still drawn after the next `CreateLayer` reads the network it was made with. Saving an
/// edited network writes it under a name the user chooses and stores that name in the port.
class HxCreateNetworkLayerFromInterfacePort : public HxCreateNetworkLayer, public sigc::trackable
{
public:
    /// The network's shape file when the port is of the registered type, else the no-file value.
    using GetFileNameFunction = std::function<LandweaveLib::File::HxFileName(
        HxInterfacePortBase* port, int index, boost::posix_time::ptime time)>;
    /// Stores a new file name in the port; answers whether it did.
    using SetFileNameFunction =
        std::function<bool(HxInterfacePortBase* port, int index, boost::posix_time::ptime time,
                           const LandweaveLib::File::HxFileName& name)>;

    /// A null port gives a factory that makes no layer.
    HxCreateNetworkLayerFromInterfacePort(const std::string& displayName, HxInterfacePortBase* port,
                                          int index, boost::posix_time::ptime time);
    ~HxCreateNetworkLayerFromInterfacePort() override;

    /// Whether the layers it makes can be edited; false until set.
    void SetEditable(bool editable) { m_Editable = editable; }
    bool GetEditable() const { return m_Editable; }
    const std::string& GetDisplayName() const { return m_DisplayName; }

    /// Reads the port's ".shp" file (any letter case) with its ".dbf" table into a new network and
    /// answers a layer over it; null without such a file or when the reader refuses it (its own
    /// messages are the only report). Stores `changed` when it made a layer.
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) override;
    /// Whether the network read last changed since its layer was made; the layer is not used.
    bool IsModified(boost::intrusive_ptr<HxLayer> layer) const override;
    /// Asks for a ".shp" name under the title "Save map '<display name>'", writes the network there
    /// (links, or nodes when it has nodes and no links) and stores the name in the port. False on
    /// cancel, for another extension, a failed write (the old files stay), a port that takes no
    /// name, or an exception.
    [[nodiscard]] bool SaveChanges(boost::intrusive_ptr<HxLayer> layer) override;

    /// Registers a custom port type; existing registrations of the name are kept.
    static void AddCustomNetworkType(const std::string& typeName, GetFileNameFunction getFile,
                                     SetFileNameFunction setFile);
    /// Removes the name from both registries; an absent name is ignored.
    static void RemoveCustomNetworkType(const std::string& typeName);

    static std::map<std::string, GetFileNameFunction> m_GetFileNameFromInterfacePortCallbacks;
    static std::map<std::string, SetFileNameFunction> m_SetFileNameInInterfacePortCallbacks;

protected:
    /// The port's shape file, copied under the interface ports' mutex; the no-file value when the
    /// port names none.
    LandweaveLib::File::HxFileName GetFileNameFromInterfacePort() const;
    /// Stores `name` through the port's setter, or through the first registered write function that
    /// takes it.
    bool SetFileNameInInterfacePort(const LandweaveLib::File::HxFileName& name) const;
    /// Calls the change callback when there is one.
    void DestroyWindow();
    void OnInterfacePortChanged();
    void OnInterfacePortDestroyed(const HxInterfacePortBase& port);

private:
    std::string m_DisplayName;
    HxInterfacePortBase* m_Port;
    int m_Index;
    boost::posix_time::ptime m_Time;
    bool m_Editable = false;
    std::function<void()> m_Changed;
    mutable std::mutex m_ChangedMutex;
    /// The network of the last `CreateLayer`, shared with the layers made over it.
    std::shared_ptr<HxNetwork2> m_Network;
    std::uint64_t m_ModificationCounter = 0;
};

/// A read-only network layer over a polyline shape file and its table, for standard layers. Its
/// creator sets the remaining settings and then calls `ApplySettings`.
class HxCreateNetworkLayerFromFile : public HxCreateNetworkLayer
{
public:
    HxCreateNetworkLayerFromFile() = default;
    void SetShpFile(const boost::filesystem::path& file) { m_ShpFile = file; }
    void SetDbfFile(const boost::filesystem::path& file) { m_DbfFile = file; }
    /// The callback is not used: a file does not change under the layer.
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) override;

private:
    boost::filesystem::path m_ShpFile;
    boost::filesystem::path m_DbfFile;
};

/// A point layer (a network layer of nodes only) over a point shape file and its table, drawn by the
/// nodes' style attributes. Its creator sets the remaining settings and then calls `ApplySettings`.
class HxCreatePointLayerFromFile : public HxCreateLayerBase
{
public:
    HxCreatePointLayerFromFile() = default;
    /// "HxNetworkLayer": a point layer is a network layer.
    std::string GetLayerTypeName() const override;
    void SetShpFile(const boost::filesystem::path& file) { m_ShpFile = file; }
    void SetDbfFile(const boost::filesystem::path& file) { m_DbfFile = file; }
    /// The callback is not used: a file does not change under the layer.
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) override;

private:
    boost::filesystem::path m_ShpFile;
    boost::filesystem::path m_DbfFile;
};

/// The recipe of a polygon layer; its creator fills the public members before `CreateLayer`.
class HxCreatePolygonLayer : public HxCreateLayerBase
{
public:
    /// "HxPolygonLayer".
    std::string GetLayerTypeName() const override;

    std::string m_Name;
    std::string m_FillLegendFileName;
    /// The field that both the fill and the line legend read.
    std::string m_MasterField;
    bool m_Visible = true;
    bool m_ShowToolTipText = false;
};

/// A polygon layer over a polygon shape file and its table. Its creator calls `ApplySettings`.
class HxCreatePolygonLayerFromFile : public HxCreatePolygonLayer
{
public:
    HxCreatePolygonLayerFromFile() = default;
    void SetShpFile(const boost::filesystem::path& file) { m_ShpFile = file; }
    void SetDbfFile(const boost::filesystem::path& file) { m_DbfFile = file; }
    /// The callback is not used: a file does not change under the layer.
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) override;

private:
    boost::filesystem::path m_ShpFile;
    boost::filesystem::path m_DbfFile;
};
