#pragma once

// A block whose ports the layer-factory tests make by hand, so that each test chooses the port
// types it needs and can destroy a port while a factory listens to it.

#include "LandweaveLib/HxExtentInfo.h"
#include "HxLegendsHost.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxParamInterfacePort.h"

#include <memory>
#include <string>
#include <vector>

namespace FactoryTest
{
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;

class PortBlock : public HxElementaryModelBlock
{
public:
    PortBlock() : HxElementaryModelBlock("landuse", Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "FactoryTestBlock"; }
    const char* GetLibraryName() const override { return "FactoryTest.so"; }
};

class NoMementos : public HxInterfacePortBase::HxMementoMediator
{
public:
    HxVarMemento* CreateMemento(const HxInterfacePortBase&) override { return nullptr; }
    void SetMemento(HxInterfacePortBase&, HxVarMemento&) override {}
};

/// An interface port over a value of its own, outside the block's lists.
template <class T> struct InterfacePort
{
    InterfacePort(const PortBlock& block, const std::string& name, T initial)
        : value(std::move(initial)), port(std::make_unique<HxParamInterfacePort<T>>(block, name, new NoMementos, &value))
    {
    }
    T value;
    std::unique_ptr<HxParamInterfacePort<T>> port;
};

/// An output port over a value of its own, outside the block's lists.
template <class T> struct OutputPort
{
    OutputPort(const PortBlock& block, const std::string& name, T initial)
        : value(std::move(initial)), port(std::make_unique<HxOutputPort<T>>(block, name, Transitory, &value))
    {
    }
    T value;
    std::unique_ptr<HxOutputPort<T>> port;
};

/// A 2 × 3 map of T with cells `first`, `first` + 1, …, unnamed and in memory.
template <class T> HxRasterMap<T> SmallMap(double first = 1.0)
{
    HxRasterMap<T> map(2, 3, HxExtentInfo(0.0, 0.0, 2u, 3u, 10.0), T(), LandweaveLib::MapData::EInMemory);
    for (uint32_t r = 0; r < 2; ++r)
    {
        auto it = map.beginRow(r);
        for (uint32_t c = 0; c < 3; ++c, ++it)
            *it = static_cast<T>(first + r * 3 + c);
    }
    return map;
}

/// Writes SmallMap<T>(first) to `path` and answers the file's name.
template <class T> HxFileName WriteMap(const std::string& path, double first = 1.0)
{
    HxRasterMap<T> map = SmallMap<T>(first);
    map.SetFileName(HxFileName(path));
    if (!map.Store())
        throw std::runtime_error("cannot write test map " + path);
    return HxFileName(path);
}

class RasterDrivers
{
public:
    RasterDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Init(); }
    ~RasterDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }
    RasterDrivers(const RasterDrivers&) = delete;
    RasterDrivers& operator=(const RasterDrivers&) = delete;
};

} // namespace FactoryTest
