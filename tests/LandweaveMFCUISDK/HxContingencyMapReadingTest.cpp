/*
 * Tests how map elements are found in a model and how a HxContingencyMapSlot gets the map to read.
 * GetMapForElement either reads the element's file into a copy the slot owns, borrows the model's
 * map, or finds no map, and the slot records which. The slot keeps its state between calls, so the
 * tests pass one slot through several calls to see when a copy is kept, replaced or given up. A
 * file that cannot be read raises an error and leaves the slot empty.
 */
#include "LandweaveMFCUISDK/HxContingencyTableCalculation.h"

#include "HxTiledStorageSupport.h"
#include "LayerViewer/HxFactoryTestBlocks.h"

#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace HxContingencyMapReadingTests
{
using namespace FactoryTest;
using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxFunctionRasterMapCallback;
using MapID = HxMapElement::MapID;

namespace
{
// Makes the inherited SetMaps callable from the tests.
class MapsBlock : public PortBlock
{
public:
    using PortBlock::SetMaps;
};

class ContingencyMapReadingTest : public LandweaveTest::TiledStorageTest
{
protected:
    std::string File(const std::string& name) const { return (dir.Path() / name).string(); }
    /// The first cell of the slot's copy, read as short.
    short FirstCell(const HxContingencyMapSlot& slot) const
    {
        const auto* map = dynamic_cast<const HxRasterMap<short>*>(slot.map);
        // The cast gives null both for an empty slot and for another cell type; -999 is a value
        // none of these tests writes to a file.
        return map ? map->operator()(0, 0) : short(-999);
    }
    RasterDrivers drivers;
};

TEST_F(ContingencyMapReadingTest, ElementsAreFoundByBlockAndWholeId)
{
    HxRasterMap<short> map(EInMemory);
    const boost::posix_time::ptime noon(boost::gregorian::date(2020, 5, 1), boost::posix_time::hours(12));
    HxModelController controller;
    auto* block = new MapsBlock;
    controller.AddModelBlock(*block);
    auto* plain = new HxRasterMapElement(map, MapID("A"), "A", "", false, false, "");
    auto* indexed = new HxRasterMapElement(map, MapID("A", 2), "A 2", "", false, false, "");
    auto* timed = new HxRasterMapElement(map, MapID("B", -1, noon), "B", "", true, false, "");
    block->SetMaps({plain, indexed, timed});

    // Two not-a-date-time times are equal.
    EXPECT_EQ(plain, FindMapElement(controller, "landuse", MapID("A")));
    EXPECT_EQ(indexed, FindMapElement(controller, "landuse", MapID("A", 2)));
    EXPECT_EQ(timed, FindMapElement(controller, "landuse", MapID("B", -1, noon)));
    // Near misses find nothing: another index, a missing time, another letter case and an unknown
    // block. Name, index and time must all match.
    EXPECT_EQ(nullptr, FindMapElement(controller, "landuse", MapID("A", 3)));
    EXPECT_EQ(nullptr, FindMapElement(controller, "landuse", MapID("B")));
    EXPECT_EQ(nullptr, FindMapElement(controller, "landuse", MapID("a")));
    EXPECT_EQ(nullptr, FindMapElement(controller, "nothing", MapID("A")));
}

TEST_F(ContingencyMapReadingTest, InputMapsAreReadOnceAndCalculatedMapsBorrowed)
{
    const HxFileName a = WriteMap<short>(File("a.tif"), 1.0);
    const HxFileName b = WriteMap<short>(File("b.tif"), 10.0);
    HxRasterMap<short> input(EInMemory);
    input.SetFileName(a);
    // The fifth argument decides the path: false here leads to a copy read from the file, true for
    // outputElement below to the borrowed map.
    const HxRasterMapElement inputElement(input, MapID("in"), "in", "", false, false, "");
    HxContingencyMapSlot slot;

    EXPECT_EQ(EOwnCopy, GetMapForElement(slot, inputElement));
    ASSERT_NE(nullptr, slot.map);
    EXPECT_NE(static_cast<const HxMap*>(&input), slot.map);
    EXPECT_EQ(slot.copy.get(), slot.map);
    EXPECT_EQ(1, FirstCell(slot));
    EXPECT_TRUE(slot.map->IsReadOnly());
    // Reading fills the slot's copy only; the model's input map stays unloaded.
    EXPECT_FALSE(input.IsLoaded());

    // The same name again reads nothing, even when the file changed on disk.
    const HxMap* first = slot.map;
    WriteMap<short>(File("a.tif"), 50.0);
    EXPECT_EQ(EOwnCopy, GetMapForElement(slot, inputElement));
    // The file name alone decides whether to read again. The file now holds 50, so the 1 below
    // shows that the old copy was kept; the address alone could also match by reuse of memory.
    EXPECT_EQ(first, slot.map);
    EXPECT_EQ(1, FirstCell(slot));

    // Another name: the old copy goes, the new file is read.
    input.SetFileName(b);
    EXPECT_EQ(EOwnCopy, GetMapForElement(slot, inputElement));
    EXPECT_EQ(10, FirstCell(slot));

    // A calculated map is the model's own; its file is not read even when it names none that exists.
    HxRasterMap<short> output = SmallMap<short>(3.0);
    output.SetFileName(HxFileName(File("missing.tif")));
    const HxRasterMapElement outputElement(output, MapID("out"), "out", "", true, false, "");
    EXPECT_EQ(EModelMap, GetMapForElement(slot, outputElement));
    EXPECT_EQ(&output, slot.map);
    EXPECT_EQ(EModelMap, slot.access);
    // The slot owns nothing now: map points at the model's object, which has to outlive its use
    // through the slot.
    EXPECT_EQ(nullptr, slot.copy);

    // Back to the input, then to no file: the copy is given up.
    EXPECT_EQ(EOwnCopy, GetMapForElement(slot, inputElement));
    // An empty file name is a normal case that answers ENoMap, unlike a name that cannot be read,
    // which throws.
    input.SetFileName(HxFileName());
    EXPECT_EQ(ENoMap, GetMapForElement(slot, inputElement));
    EXPECT_EQ(nullptr, slot.map);
    EXPECT_EQ(nullptr, slot.copy);
    EXPECT_EQ(ENoMap, slot.access);
}

TEST_F(ContingencyMapReadingTest, CopiesKeepCellTypeAndStorageKind)
{
    const HxFileName d = WriteMap<double>(File("d.tif"), 2.5);
    HxRasterMap<double> inMemory(EInMemory), tiled(ETiled);
    inMemory.SetFileName(d);
    tiled.SetFileName(d);
    for (const HxRasterMap<double>* source : {&inMemory, &tiled})
    {
        const HxRasterMapElement element(*source, MapID("d"), "d", "", false, false, "");
        HxContingencyMapSlot slot;
        // Asking for a cell type other than the map's own answers false and leaves the slot empty,
        // so the same slot can be used for the next attempt.
        EXPECT_FALSE(ReadMapCopy<float>(slot, element));
        EXPECT_EQ(nullptr, slot.map);
        ASSERT_EQ(EOwnCopy, GetMapForElement(slot, element));
        const auto* copy = dynamic_cast<const HxRasterMap<double>*>(slot.map);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(source->GetType(), copy->GetType());
        // 2.5 would not survive a copy with integer cells.
        EXPECT_EQ(2.5, (*copy)(0, 0));
        EXPECT_EQ(3u, copy->NCols());
    }
}

TEST_F(ContingencyMapReadingTest, FilesThatCannotBeReadGiveTheErrorWithAnEmptySlot)
{
    const HxFileName good = WriteMap<short>(File("good.tif"), 4.0);
    HxRasterMap<short> input(EInMemory);
    // Two rows and three columns whose cells come from a function that answers 1 everywhere, so
    // this map has no cell storage of its own to copy.
    HxRasterMap<short> callback(
        2, 3, HxExtentInfo(0, 0, 2u, 3u, 1.0), [](uint32_t, uint32_t) { return short(1); },
        HxFunctionRasterMapCallback<short>::Setter());
    // A file that loads, named by a map with callback storage.
    const HxFileName other = WriteMap<short>(File("other.tif"), 4.0);
    callback.SetFileName(other);
    const HxRasterMapElement inputElement(input, MapID("in"), "in", "", false, false, "");
    const HxRasterMapElement callbackElement(callback, MapID("cb"), "cb", "", false, false, "");
    struct Case
    {
        const HxRasterMapElement* element;
        std::string fileName;
    };
    // The first two names lead to no file written here, the second one in GDAL's in-memory file
    // system. The third file exists and loads, so the error there comes from the map's callback
    // storage.
    const Case cases[] = {
        {&inputElement, File("missing.tif")},
        {&inputElement, "/vsimem/x.tif"},
        {&callbackElement, other.GetDisplayName()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileName);
        // The slot held a good copy before.
        input.SetFileName(good);
        HxContingencyMapSlot slot;
        ASSERT_EQ(EOwnCopy, GetMapForElement(slot, inputElement));
        // The callback map already carries its file name, so only the input's name is switched.
        if (c.element == &inputElement)
            input.SetFileName(HxFileName(c.fileName));
        try
        {
            GetMapForElement(slot, *c.element);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ("Cannot read map file '" + c.fileName + "'.", std::string(e.what()));
        }
        // The good copy from before must be gone, or a caller that catches the error would go on
        // with the previous map.
        EXPECT_EQ(ENoMap, slot.access);
        EXPECT_EQ(nullptr, slot.map);
        EXPECT_EQ(nullptr, slot.copy);
        // A good file afterwards is read.
        input.SetFileName(good);
        // This is the same name the slot held before the error. Getting 4 from a new copy shows
        // that the failed call also forgot the name; otherwise nothing would be read and the slot
        // would stay empty.
        EXPECT_EQ(EOwnCopy, GetMapForElement(slot, inputElement));
        EXPECT_EQ(4, FirstCell(slot));
    }
}
} // namespace

} // namespace HxContingencyMapReadingTests
