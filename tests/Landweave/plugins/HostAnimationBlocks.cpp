// A model-block plug-in for the desktop's animation and output tests: "ChangingMap" publishes an
// output map whose classes shift every year, and the number of cells of each class as text output.

#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelBlockFactory.h"
#include "LandweaveSDK/HxOutputPort.h"

namespace
{
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;

HxModelBlockFactory& Factory()
{
    static HxModelBlockFactory factory;
    return factory;
}

/// The output "LandUse": 10 rows × 20 columns of 50 units (a world of 1000 × 500) in which column c
/// holds class (c / 7 + year) % 3 of the year computed last. A model that shows all maps publishes it
/// as "LandUse" with the legend "LandUse.txt". Its text output has one header column "Class" with a
/// row per class ("class 0" to "class 2"), holding the number of cells of that class.
class ChangingMap : public HxElementaryModelBlock
{
public:
    explicit ChangingMap(const std::string& id)
        : HxElementaryModelBlock(id, Yearly),
          m_Map(10, 20, HxExtentInfo(0.0, 0.0, 10u, 20u, 50.0), 0, LandweaveLib::MapData::EInMemory)
    {
        RegisterOutputPort(new HxOutputPort<HxRasterMap<int>>(*this, "LandUse", Transitory, &m_Map));
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "ChangingMap"; }
    const char* GetLibraryName() const override { return "HostAnimationBlocks.dll"; }
    bool HasTextOutput() const override { return true; }
    std::vector<std::string> GetTextOutputHeaderNames() const override { return {"Class"}; }
    std::vector<std::vector<std::string>> GetTextOutputHeaders() const override
    {
        return {{"class 0"}, {"class 1"}, {"class 2"}};
    }
    std::vector<double> GetTextOutputData() const override
    {
        std::vector<double> cells(3, 0.0);
        for (uint32_t r = 0; r < 10; ++r)
        {
            auto it = m_Map.beginRow(r);
            for (uint32_t c = 0; c < 20; ++c, ++it)
                cells.at(static_cast<std::size_t>(*it)) += 1.0;
        }
        return cells;
    }

    void ComputeTransitoryVariables(boost::posix_time::ptime time) override
    {
        const int year = time.date().year();
        for (uint32_t r = 0; r < 10; ++r)
        {
            auto it = m_Map.beginRow(r);
            for (uint32_t c = 0; c < 20; ++c, ++it)
                *it = static_cast<int>((c / 7 + year) % 3);
        }
    }

private:
    HxRasterMap<int> m_Map;
};

[[maybe_unused]] const bool Registered = []
{
    Factory().RegisterBlock("ChangingMap",
                            [](const char* xmlId) -> HxModelBlock* { return new ChangingMap(xmlId); });
    return true;
}();
} // namespace

LANDWEAVE_MODEL_BLOCK_EXPORT HxModelBlock* CreateMbb(const char* typeName, const char* xmlId)
{
    return Factory().Create(typeName, xmlId);
}

LANDWEAVE_MODEL_BLOCK_EXPORT void GetMbbTypeNames(std::vector<std::string>* typeNames)
{
    Factory().GetTypeNames(*typeNames);
}
