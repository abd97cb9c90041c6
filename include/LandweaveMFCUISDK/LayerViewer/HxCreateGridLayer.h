#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerBase.h"

#include "LandweaveLib/HxFileName.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <gdal.h>
#include <sigc++/trackable.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class HxInterfacePortBase;
class HxMap;
class HxOutputPortBase;

/// Makes raster-map layers (`HxRasterMapLayer`) from an output port whose value is a raster map or a
/// list of raster maps of one of the seven cell types (read-only results), from an interface port
/// whose value names a raster-map file (input maps the user may edit and save under a new name,
/// which is written back into the port), from a map the caller holds, or from ports of other types
/// through process-wide registries of custom port types that plug-ins fill by type name.
///
/// The cell types are tried in the order unsigned char, unsigned short, short, unsigned int, int,
/// float, double, and numbered as GDAL numbers its data types (1 to 7 in that order); other numbers
/// have no cell type and load no map.
///
/// While a source port exists, its destroyed signal and (for interface ports) its changed signal call
/// the callback given to the last successful `CreateLayer`; destroying the factory ends the
/// connections. Maps of output ports and maps given to the constructor are not owned and must stay
/// where they are while the factory and its layers exist; a map loaded from an interface port's file
/// is owned until the next `CreateLayer`, so a layer made before must no longer be used by then.
/// Window thread only, including the registries.
class HxCreateGridLayer : public HxCreateLayerBase, public sigc::trackable
{
public:
    /// The abstract source of the map.
    class HxCreateGridLayerImpl
    {
    public:
        virtual ~HxCreateGridLayerImpl();
        /// Forgets the map the source loaded itself and its write-back function.
        virtual void ReleaseMap() = 0;
        /// The map to show, or null.
        virtual const HxMap* GetMap(bool editable) = 0;
        /// Saves the map under a file name the user chooses and writes that name back to its origin.
        [[nodiscard]] virtual bool SaveMap(const std::string& title) = 0;
    };

    /// The map of `port` when it is of the registered type, else null.
    using GetMapFromOutputPortFunction = std::function<const HxMap*(HxOutputPortBase* port, int index)>;
    /// The file of the port's map when the port is of the registered type (setting `cellType`), else
    /// the no-file value.
    using GetFileNameFromInterfacePortFunction = std::function<LandweaveLib::File::HxFileName(
        HxInterfacePortBase* port, int index, boost::posix_time::ptime time, GDALDataType& cellType)>;
    /// Stores a new file name in the port; answers whether it did.
    using SetFileNameInInterfacePortFunction =
        std::function<bool(HxInterfacePortBase* port, int index, boost::posix_time::ptime time,
                           const LandweaveLib::File::HxFileName& name)>;

    /// A factory over an output port (not null); `index` names the map when the port's value is a
    /// list of maps. An index outside the list gives no layer.
    HxCreateGridLayer(HxOutputPortBase* port, int index);
    /// A factory over an interface port (not null); `index` as above, `time` selects the entry of a
    /// time-line port.
    HxCreateGridLayer(HxInterfacePortBase* port, int index, boost::posix_time::ptime time);
    /// A factory over a map the caller keeps alive. Throws `std::invalid_argument` "Map is not a valid
    /// raster map." when it is no raster map of the seven cell types.
    explicit HxCreateGridLayer(const HxMap& map);
    ~HxCreateGridLayer() override;

    void SetEditable(bool editable) { m_Editable = editable; }
    bool GetEditable() const { return m_Editable; }
    /// Stores the name; while no legend file name is set and the host names a legends folder, the
    /// legend file becomes "<folder>/<name>.txt"; without a folder, "<name>.txt".
    void SetDisplayName(const std::string& name);
    const std::string& GetDisplayName() const { return m_DisplayName; }
    /// Resolves `name` against the host's legends folder; without a folder keeps it unchanged.
    void SetLegendFileName(const std::string& name);
    const std::string& GetLegendFileName() const { return m_LegendFileName; }

    /// "HxGridLayer".
    std::string GetLayerTypeName() const override;
    /// A raster-map layer over the source's map with the settings "editable", "legendfilename",
    /// "mapname" and "visible" ("true") and an on/off map-list drawer; null without a map. Stores
    /// `changed` as the change callback when it made a layer.
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) override;
    /// The edit flag of a raster-map layer; false for any other layer.
    bool IsModified(boost::intrusive_ptr<HxLayer> layer) const override;
    /// Asks for a file name under the title "Save map '<display name>'", stores the loaded map there
    /// and writes the name back into the interface port. False for sources that cannot save, on
    /// cancel and on failure.
    [[nodiscard]] bool SaveChanges(boost::intrusive_ptr<HxLayer> layer) override;

    /// Registers a custom output-port type; an existing registration of the name is kept.
    static void AddCustomOutputPortType(const std::string& typeName, GetMapFromOutputPortFunction getMap);
    /// Registers a custom interface-port type whose maps can be shown but not saved; an existing
    /// registration of the name is kept.
    static void AddCustomInterfacePortType(const std::string& typeName, GetFileNameFromInterfacePortFunction getFile);
    /// Registers a custom interface-port type whose maps can be saved; existing registrations of the
    /// name are kept.
    static void AddCustomInterfacePortType(const std::string& typeName, GetFileNameFromInterfacePortFunction getFile,
                                           SetFileNameInInterfacePortFunction setFile);
    /// Removes the name from all three registries; an absent name is ignored.
    static void RemoveCustomType(const std::string& typeName);

    static std::map<std::string, GetMapFromOutputPortFunction> m_GetMapFromOutputPortCallbacks;
    static std::map<std::string, GetFileNameFromInterfacePortFunction> m_GetFileNameFromInterfacePortCallbacks;
    static std::map<std::string, SetFileNameInInterfacePortFunction> m_SetFileNameInInterfacePortCallbacks;

protected:
    /// Calls the change callback when there is one.
    void DestroyWindow();
    void OnOutputPortDestroyed(const HxOutputPortBase& port);
    void OnInterfacePortDestroyed(const HxInterfacePortBase& port);
    void OnInterfacePortChanged();

private:
    std::string m_DisplayName;
    std::string m_LegendFileName;
    bool m_Editable = false;
    /// Set on the window thread, called from port signals that the simulation thread may fire.
    std::function<void()> m_Changed;
    mutable std::mutex m_ChangedMutex;
    std::unique_ptr<HxCreateGridLayerImpl> m_Impl;
};
