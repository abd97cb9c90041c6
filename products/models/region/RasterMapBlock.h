#pragma once

#include "region/HxRegionException.h"
#include "region/HxRegionModelBlockExt.h"
#include "region/RegionExport.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/functors/mem_fun.h>

#include <string>

namespace HxRegion
{

/// The type name of a raster-map block of cell type T.
template <class T> struct RasterMapBlockTypeName;
template <> struct RasterMapBlockTypeName<unsigned char>
{
    static constexpr const char* value = "ByteRasterMapBlock";
};
template <> struct RasterMapBlockTypeName<short>
{
    static constexpr const char* value = "ShortRasterMapBlock";
};
template <> struct RasterMapBlockTypeName<float>
{
    static constexpr const char* value = "FloatRasterMapBlock";
};

/// Holds one raster map of cell type T (published on the output port "RasterMap") and the name of the
/// legend to show it with ("Legend"; the legend file is that name followed by ".txt"). The map is
/// loaded read-only when the model is initialised. The registered map element follows the interface
/// ports' cached values: every change of either port registers the map again. Exists for unsigned
/// char, short and float.
template <class T> class REGION_EXPORT HxRasterMapBlock : public HxRegionModelBlockExt
{
public:
    explicit HxRasterMapBlock(const std::string& name)
        : HxRegionModelBlockExt(name),
          RasterMap("RasterMap", *this, OutputPort, InterfacePort,
                    LandweaveLib::MapData::HxRasterMap<T>(LandweaveLib::MapData::g_RasterMapDefaultType)),
          Legend("Legend", *this, NoOutputPort, InterfacePort, std::string())
    {
    }
    ~HxRasterMapBlock() override = default;

    const char* GetTypeName() const override { return RasterMapBlockTypeName<T>::value; }

    /// Loads the map read-only; raises `HxRegionException` 2 naming the map's file, with the reason
    /// the loading gave on the next line, when that fails (a missing file included: there is no
    /// separate test that it exists).
    void PostOnRead(boost::posix_time::ptime) override
    {
        LandweaveLib::MapData::HxRasterMap<T>& map = RasterMap.GetValue();
        std::string reason;
        if (!map.Load(true, reason))
            throw HxRegionException::CannotLoadMap("RasterMapBlock", 63, map.GetFileName().GetDisplayName(),
                                                   reason);
    }

    /// One editable element over the RasterMap port's cached map, shown as the label + " map", with
    /// the Legend port's cached text + ".txt" as legend file. The first call connects both ports'
    /// changed signals to this operation; later calls connect nothing.
    void RegisterMaps() override
    {
        auto* mapPort =
            dynamic_cast<HxParamInterfacePort<LandweaveLib::MapData::HxRasterMap<T>>*>(GetInterfacePort("RasterMap"));
        auto* legendPort = dynamic_cast<HxParamInterfacePort<std::string>*>(GetInterfacePort("Legend"));
        if (mapPort == nullptr || legendPort == nullptr)
            return;
        if (m_ConnectSignals)
        {
            mapPort->ConnectToCachedValueChanged(sigc::mem_fun(*this, &HxRasterMapBlock::RegisterMaps));
            legendPort->ConnectToCachedValueChanged(sigc::mem_fun(*this, &HxRasterMapBlock::RegisterMaps));
            m_ConnectSignals = false;
        }
        const std::string label = Label();
        ReplaceMaps(new HxRasterMapElement(mapPort->GetValue(), HxMapElement::MapID(RasterMap.GetXmlID()),
                                           label + " map", legendPort->GetValue() + ".txt", false, true, ""));
    }

    HxParam<LandweaveLib::MapData::HxRasterMap<T>> RasterMap;
    HxParam<std::string> Legend;

private:
    // Set until the first registration has connected the ports' signals. The framework keeps a flag
    // of its own for its registration, which this block does not use.
    bool m_ConnectSignals = true;
};

extern template class HxRasterMapBlock<unsigned char>;
extern template class HxRasterMapBlock<short>;
extern template class HxRasterMapBlock<float>;

} // namespace HxRegion
