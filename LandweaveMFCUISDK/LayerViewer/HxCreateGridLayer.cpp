#include "LandweaveMFCUISDK/LayerViewer/HxCreateGridLayer.h"

#include "LandweaveMFCUISDK/HxBrowsePresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxTimeLineInterfacePort.h"

#include <mutex>
#include <stdexcept>
#include <vector>

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxRasterMap;
using boost::posix_time::ptime;

HxCreateLayerBase::~HxCreateLayerBase() = default;

bool HxCreateLayerBase::IsModified(boost::intrusive_ptr<HxLayer>) const
{
    return false;
}

bool HxCreateLayerBase::SaveChanges(boost::intrusive_ptr<HxLayer>)
{
    return false;
}

HxCreateGridLayer::HxCreateGridLayerImpl::~HxCreateGridLayerImpl() = default;

std::map<std::string, HxCreateGridLayer::GetMapFromOutputPortFunction>
    HxCreateGridLayer::m_GetMapFromOutputPortCallbacks;
std::map<std::string, HxCreateGridLayer::GetFileNameFromInterfacePortFunction>
    HxCreateGridLayer::m_GetFileNameFromInterfacePortCallbacks;
std::map<std::string, HxCreateGridLayer::SetFileNameInInterfacePortFunction>
    HxCreateGridLayer::m_SetFileNameInInterfacePortCallbacks;

namespace
{

template <class T> struct CellType
{
    using type = T;
};

/// Calls `try` with the tag of each cell type in the fixed order until one answers true; answers
/// whether one did.
template <class F> bool ForEachCellType(F&& tryType)
{
    return tryType(CellType<unsigned char>{}) || tryType(CellType<unsigned short>{}) || tryType(CellType<short>{}) ||
           tryType(CellType<unsigned int>{}) || tryType(CellType<int>{}) || tryType(CellType<float>{}) ||
           tryType(CellType<double>{});
}

template <class T> constexpr GDALDataType GdalTypeOf();
template <> constexpr GDALDataType GdalTypeOf<unsigned char>() { return GDT_Byte; }
template <> constexpr GDALDataType GdalTypeOf<unsigned short>() { return GDT_UInt16; }
template <> constexpr GDALDataType GdalTypeOf<short>() { return GDT_Int16; }
template <> constexpr GDALDataType GdalTypeOf<unsigned int>() { return GDT_UInt32; }
template <> constexpr GDALDataType GdalTypeOf<int>() { return GDT_Int32; }
template <> constexpr GDALDataType GdalTypeOf<float>() { return GDT_Float32; }
template <> constexpr GDALDataType GdalTypeOf<double>() { return GDT_Float64; }

using FileList = std::vector<HxFileName>;

bool InRange(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

template <class T> class HxCreateGridLayerFromConstRasterMap : public HxCreateGridLayer::HxCreateGridLayerImpl
{
public:
    explicit HxCreateGridLayerFromConstRasterMap(const HxRasterMap<T>* map) : m_Map(map) {}
    void ReleaseMap() override {}
    const HxMap* GetMap(bool) override { return m_Map; }
    bool SaveMap(const std::string&) override { return false; }

private:
    const HxRasterMap<T>* m_Map;
};

class HxCreateGridLayerFromCustomOutputPort : public HxCreateGridLayer::HxCreateGridLayerImpl
{
public:
    HxCreateGridLayerFromCustomOutputPort(HxOutputPortBase* port, int index) : m_Port(port), m_Index(index) {}
    void ReleaseMap() override {}

    // Asked anew every time: the registry may have changed since.
    const HxMap* GetMap(bool) override
    {
        for (const auto& entry : HxCreateGridLayer::m_GetMapFromOutputPortCallbacks)
        {
            if (!entry.second)
                continue;
            if (const HxMap* map = entry.second(m_Port, m_Index))
                return map;
        }
        return nullptr;
    }

    bool SaveMap(const std::string&) override { return false; }

private:
    HxOutputPortBase* m_Port;
    int m_Index;
};

/// The file of a map value, of item `index` of a list of maps or of a list of file names; the no-file
/// value for an index outside the list.
template <class T> HxFileName FileOf(const HxRasterMap<T>& map, int)
{
    return map.GetFileName();
}

template <class T> HxFileName FileOf(const std::vector<HxRasterMap<T>>& maps, int index)
{
    return InRange(index, maps.size()) ? maps[static_cast<std::size_t>(index)].GetFileName() : HxFileName();
}

HxFileName FileOf(const FileList& files, int index)
{
    return InRange(index, files.size()) ? files[static_cast<std::size_t>(index)] : HxFileName();
}

/// Gives the map, or item `index` of the list, the name `name`; false for an index outside the list.
template <class T> bool Rename(HxRasterMap<T>& map, int, const HxFileName& name)
{
    map.SetFileName(name);
    return true;
}

template <class T> bool Rename(std::vector<HxRasterMap<T>>& maps, int index, const HxFileName& name)
{
    if (!InRange(index, maps.size()))
        return false;
    maps[static_cast<std::size_t>(index)].SetFileName(name);
    return true;
}

bool Rename(FileList& files, int index, const HxFileName& name)
{
    if (!InRange(index, files.size()))
        return false;
    files[static_cast<std::size_t>(index)] = name;
    return true;
}

// The simulation may refresh a port's cached value at any time, so values are read as copies under
// the interface ports' mutex, and written through the port's setter after releasing it (the setter
// takes the mutex itself).

/// When the port is a `Port` (a parameter or accumulating-variable port), sets `file` and answers true.
template <class Port> bool ReadCachedPort(HxInterfacePortBase* port, int index, HxFileName& file)
{
    auto* typed = dynamic_cast<Port*>(port);
    if (typed == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    file = FileOf(typed->GetValue(), index);
    return true;
}

/// When the port is a time line of V by P, sets `file` from the value at exactly `time` (the no-file
/// value when there is none) and answers true.
template <class V, class P>
bool ReadTimeLinePort(HxInterfacePortBase* port, int index, ptime time, HxFileName& file)
{
    auto* typed = dynamic_cast<HxTimeLineInterfacePort<V, P>*>(port);
    if (typed == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    const V* value = typed->Find(time);
    file = value != nullptr ? FileOf(*value, index) : HxFileName();
    return true;
}

/// When the port is a `Port`, stores a renamed copy of its value, sets `written` and answers true.
template <class Port>
bool WriteCachedPort(HxInterfacePortBase* port, int index, const HxFileName& name, bool& written)
{
    auto* typed = dynamic_cast<Port*>(port);
    if (typed == nullptr)
        return false;
    std::unique_lock<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    auto copy = typed->GetValue();
    lock.unlock();
    written = Rename(copy, index, name);
    if (written)
        typed->SetValue(copy);
    return true;
}

/// When the port is a time line of V by P, stores a renamed copy of the value at exactly `time` at
/// that time, sets `written` (false without a value there) and answers true.
template <class V, class P>
bool WriteTimeLinePort(HxInterfacePortBase* port, int index, ptime time, const HxFileName& name,
                       bool& written)
{
    auto* typed = dynamic_cast<HxTimeLineInterfacePort<V, P>*>(port);
    if (typed == nullptr)
        return false;
    std::unique_lock<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    const V* value = typed->Find(time);
    if (value == nullptr)
    {
        written = false;
        return true;
    }
    V copy(*value);
    lock.unlock();
    written = Rename(copy, index, name);
    if (written)
        typed->SetValueAt(time, copy);
    return true;
}

/// The file of the map of an interface port of cell type T, trying the port kinds in order: a
/// parameter map, a parameter list, an accumulating map, an accumulating list, a time line of maps
/// (by any of its three interpolations) or of lists at exactly `time`, and for float a parameter
/// list of file names. The no-file value for any other port.
template <class T> HxFileName FileNameOfPort(HxInterfacePortBase* port, int index, ptime time)
{
    using M = HxRasterMap<T>;
    using L = std::vector<M>;
    HxFileName file;
    if (ReadCachedPort<HxParamInterfacePort<M>>(port, index, file) ||
        ReadCachedPort<HxParamInterfacePort<L>>(port, index, file) ||
        ReadCachedPort<HxAccumulatingVarInterfacePort<M>>(port, index, file) ||
        ReadCachedPort<HxAccumulatingVarInterfacePort<L>>(port, index, file) ||
        ReadTimeLinePort<M, HxLastValueInterpolation<M>>(port, index, time, file) ||
        ReadTimeLinePort<M, HxRasterMapLinearExtrapolation<T>>(port, index, time, file) ||
        ReadTimeLinePort<M, HxRasterMapUnloadedInterpolation<T>>(port, index, time, file) ||
        ReadTimeLinePort<L, HxVectorInterpolation<M>>(port, index, time, file))
        return file;
    if constexpr (std::is_same_v<T, float>)
        ReadCachedPort<HxParamInterfacePort<FileList>>(port, index, file);
    return file;
}

/// Writes `name` into the port of cell type T, of the kinds of `FileNameOfPort`; false for any other
/// port, an index outside the list and a time without a value.
template <class T>
bool WriteFileNameToPort(HxInterfacePortBase* port, int index, ptime time, const HxFileName& name)
{
    using M = HxRasterMap<T>;
    using L = std::vector<M>;
    bool written = false;
    if (WriteCachedPort<HxParamInterfacePort<M>>(port, index, name, written) ||
        WriteCachedPort<HxParamInterfacePort<L>>(port, index, name, written) ||
        WriteCachedPort<HxAccumulatingVarInterfacePort<M>>(port, index, name, written) ||
        WriteCachedPort<HxAccumulatingVarInterfacePort<L>>(port, index, name, written) ||
        WriteTimeLinePort<M, HxLastValueInterpolation<M>>(port, index, time, name, written) ||
        WriteTimeLinePort<M, HxRasterMapLinearExtrapolation<T>>(port, index, time, name, written) ||
        WriteTimeLinePort<M, HxRasterMapUnloadedInterpolation<T>>(port, index, time, name, written) ||
        WriteTimeLinePort<L, HxVectorInterpolation<M>>(port, index, time, name, written))
        return written;
    if constexpr (std::is_same_v<T, float>)
        WriteCachedPort<HxParamInterfacePort<FileList>>(port, index, name, written);
    return written;
}

class HxCreateGridLayerFromInterfacePort : public HxCreateGridLayer::HxCreateGridLayerImpl
{
public:
    using WriteBack = HxCreateGridLayer::SetFileNameInInterfacePortFunction;

    HxCreateGridLayerFromInterfacePort(HxInterfacePortBase* port, int index, ptime time)
        : m_Port(port), m_Index(index), m_Time(time)
    {
    }

    void ReleaseMap() override
    {
        m_Map.reset();
        m_WriteBack = nullptr;
    }

    const HxMap* GetMap(bool editable) override
    {
        ReleaseMap();
        HxFileName file;
        GDALDataType cellType = GDT_Unknown;
        const bool builtIn = ForEachCellType(
            [&](auto tag)
            {
                using T = typename decltype(tag)::type;
                file = FileNameOfPort<T>(m_Port, m_Index, m_Time);
                if (file.IsNoFile())
                    return false;
                cellType = GdalTypeOf<T>();
                m_WriteBack = &WriteFileNameToPort<T>;
                return true;
            });
        if (!builtIn)
        {
            for (const auto& entry : HxCreateGridLayer::m_GetFileNameFromInterfacePortCallbacks)
            {
                if (!entry.second)
                    continue;
                GDALDataType type = GDT_Unknown;
                HxFileName found = entry.second(m_Port, m_Index, m_Time, type);
                if (found.IsNoFile())
                    continue;
                file = found;
                cellType = type;
                // A name registered without a write function is entered with an empty one, so that a
                // later registration under that name does not change what this port saves with.
                m_WriteBack = HxCreateGridLayer::m_SetFileNameInInterfacePortCallbacks[entry.first];
                break;
            }
        }
        if (file.IsNoFile())
            return nullptr;

        std::string reason;
        const bool loaded = ForEachCellType(
            [&](auto tag)
            {
                using T = typename decltype(tag)::type;
                if (cellType != GdalTypeOf<T>())
                    return false;
                auto map = std::make_unique<HxRasterMap<T>>(LandweaveLib::MapData::g_RasterMapDefaultType);
                map->SetFileName(file);
                if (map->Load(!editable, reason))
                    m_Map = std::move(map);
                return true;
            });
        if (!loaded)
            return nullptr; // a cell type without raster maps: nothing to tell the user
        if (!m_Map)
        {
            LandweaveLib::UI::ShowMessageBox(LandweaveLib::MapData::CannotLoadRasterMapText(file, reason), "",
                                             LandweaveLib::UI::MB_OK);
            return nullptr;
        }
        return m_Map.get();
    }

    bool SaveMap(const std::string& title) override
    {
        if (!m_Map || !m_WriteBack)
            return false;
        using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;
        HxFileName name = m_Map->GetFileName();
        if (!HxFileBrowsePresenter::Browse(name,
                                           HxFileBrowsePresenter::GetRasterMapWriteFilter() +
                                               HxFileBrowsePresenter::CloseFileFilter,
                                           title, false))
            return false;
        m_Map->SetFileName(name);
        if (!m_Map->Store())
            return false;
        // The write-back fires the port's changed signal, which may rebuild the layer and with it
        // release this map: nothing of this object is used after it.
        WriteBack writeBack = m_WriteBack;
        return writeBack(m_Port, m_Index, m_Time, name);
    }

private:
    HxInterfacePortBase* m_Port;
    int m_Index;
    ptime m_Time;
    std::unique_ptr<HxMap> m_Map;
    WriteBack m_WriteBack;
};

} // namespace

HxCreateGridLayer::HxCreateGridLayer(HxOutputPortBase* port, int index)
{
    const bool single = ForEachCellType(
        [&](auto tag)
        {
            using T = typename decltype(tag)::type;
            if (auto* mapPort = dynamic_cast<HxOutputPort<HxRasterMap<T>>*>(port))
            {
                m_Impl = std::make_unique<HxCreateGridLayerFromConstRasterMap<T>>(&mapPort->GetValue());
                return true;
            }
            return false;
        });
    if (!single)
        ForEachCellType(
            [&](auto tag)
            {
                using T = typename decltype(tag)::type;
                if (auto* listPort = dynamic_cast<HxOutputPort<std::vector<HxRasterMap<T>>>*>(port))
                {
                    const auto& maps = listPort->GetValue();
                    // An index outside the list gives a source without a map.
                    m_Impl = std::make_unique<HxCreateGridLayerFromConstRasterMap<T>>(
                        InRange(index, maps.size()) ? &maps[static_cast<std::size_t>(index)] : nullptr);
                    return true;
                }
                return false;
            });
    if (!m_Impl)
        m_Impl = std::make_unique<HxCreateGridLayerFromCustomOutputPort>(port, index);
    port->m_Destroyed.connect(sigc::mem_fun(*this, &HxCreateGridLayer::OnOutputPortDestroyed));
}

HxCreateGridLayer::HxCreateGridLayer(HxInterfacePortBase* port, int index, ptime time)
    : m_Impl(std::make_unique<HxCreateGridLayerFromInterfacePort>(port, index, time))
{
    port->m_Destroyed.connect(sigc::mem_fun(*this, &HxCreateGridLayer::OnInterfacePortDestroyed));
    port->ConnectToCachedValueChanged(sigc::mem_fun(*this, &HxCreateGridLayer::OnInterfacePortChanged));
}

HxCreateGridLayer::HxCreateGridLayer(const HxMap& map)
{
    ForEachCellType(
        [&](auto tag)
        {
            using T = typename decltype(tag)::type;
            if (auto* raster = dynamic_cast<const HxRasterMap<T>*>(&map))
            {
                m_Impl = std::make_unique<HxCreateGridLayerFromConstRasterMap<T>>(raster);
                return true;
            }
            return false;
        });
    if (!m_Impl)
        throw std::invalid_argument("Map is not a valid raster map.");
}

HxCreateGridLayer::~HxCreateGridLayer() = default;

void HxCreateGridLayer::SetDisplayName(const std::string& name)
{
    m_DisplayName = name;
    if (!m_LegendFileName.empty())
        return;
    const std::string folder = HxSendLandweaveMessage::GetLegendsDirectory();
    if (folder.empty())
        m_LegendFileName = name + ".txt";
    else
        m_LegendFileName = folder + (folder.back() == '/' ? "" : "/") + name + ".txt";
}

void HxCreateGridLayer::SetLegendFileName(const std::string& name)
{
    const HxFileName folder(HxSendLandweaveMessage::GetLegendsDirectory());
    m_LegendFileName = folder.IsNoFile() ? name : folder.GetFullPath(name, false);
}

std::string HxCreateGridLayer::GetLayerTypeName() const
{
    return "HxGridLayer";
}

boost::intrusive_ptr<HxLayer> HxCreateGridLayer::CreateLayer(const std::function<void()>& changed)
{
    if (!m_Impl)
        return nullptr;
    const HxMap* map = m_Impl->GetMap(m_Editable);
    if (map == nullptr)
        return nullptr;
    // An editable layer over an output port's map writes into the model's own map, as intended.
    HxRasterMapLayer* raw = nullptr;
    try
    {
        raw = m_Editable ? new HxRasterMapLayer(const_cast<HxMap*>(map)) : new HxRasterMapLayer(map);
    }
    catch (const std::invalid_argument&)
    {
        return nullptr; // a map without cells (an output the model has not computed yet) shows nothing
    }
    boost::intrusive_ptr<HxLayer> layer(raw, false);
    layer->SetSetting("editable", m_Editable ? "true" : "false");
    layer->SetSetting("legendfilename", m_LegendFileName);
    layer->SetSetting("mapname", m_DisplayName);
    layer->SetSetting("visible", "true");
    layer->SetMapListItemDrawer(new HxMapListItemDrawerWithOnOffButton(layer.get()));
    layer->ApplySettings();
    {
        std::lock_guard<std::mutex> lock(m_ChangedMutex);
        m_Changed = changed;
    }
    return layer;
}

bool HxCreateGridLayer::IsModified(boost::intrusive_ptr<HxLayer> layer) const
{
    const auto* raster = dynamic_cast<const HxRasterMapLayer*>(layer.get());
    return raster != nullptr && raster->IsModified();
}

bool HxCreateGridLayer::SaveChanges(boost::intrusive_ptr<HxLayer>)
{
    if (!m_Impl)
        return false;
    return m_Impl->SaveMap("Save map '" + m_DisplayName + "'");
}

void HxCreateGridLayer::AddCustomOutputPortType(const std::string& typeName, GetMapFromOutputPortFunction getMap)
{
    m_GetMapFromOutputPortCallbacks.emplace(typeName, std::move(getMap));
}

void HxCreateGridLayer::AddCustomInterfacePortType(const std::string& typeName,
                                                   GetFileNameFromInterfacePortFunction getFile)
{
    m_GetFileNameFromInterfacePortCallbacks.emplace(typeName, std::move(getFile));
}

void HxCreateGridLayer::AddCustomInterfacePortType(const std::string& typeName,
                                                   GetFileNameFromInterfacePortFunction getFile,
                                                   SetFileNameInInterfacePortFunction setFile)
{
    m_GetFileNameFromInterfacePortCallbacks.emplace(typeName, std::move(getFile));
    m_SetFileNameInInterfacePortCallbacks.emplace(typeName, std::move(setFile));
}

void HxCreateGridLayer::RemoveCustomType(const std::string& typeName)
{
    m_GetMapFromOutputPortCallbacks.erase(typeName);
    m_GetFileNameFromInterfacePortCallbacks.erase(typeName);
    m_SetFileNameInInterfacePortCallbacks.erase(typeName);
}

void HxCreateGridLayer::DestroyWindow()
{
    // The callback may destroy the window and with it this factory's owner's state; call a copy.
    std::function<void()> changed;
    {
        std::lock_guard<std::mutex> lock(m_ChangedMutex);
        changed = m_Changed;
    }
    if (changed)
        changed();
}

void HxCreateGridLayer::OnOutputPortDestroyed(const HxOutputPortBase&)
{
    DestroyWindow();
}

void HxCreateGridLayer::OnInterfacePortDestroyed(const HxInterfacePortBase&)
{
    DestroyWindow();
}

void HxCreateGridLayer::OnInterfacePortChanged()
{
    DestroyWindow();
}
