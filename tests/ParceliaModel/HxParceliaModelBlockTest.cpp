#include "ParceliaModel/HxParceliaModelBlock.h"
#include "ParceliaModel/HxParceliaRunRecord.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxInterfacePortMediator.h"
#include "LandweaveSDK/HxKeptLines.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveTestSupport.h"
#include "ModelBlockTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HxParceliaModelBlockTests
{

namespace fs = boost::filesystem;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxSupportedDrivers;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using LandweaveTest::XmlDocument;
using ModelBlockTest::RecordedRuns;
using ModelBlockTest::ValueOf;
using namespace Parcelia;

namespace
{
using Mode = HxParceliaModelBlock::EWorkingDataMode;
using DoubleMatrix = std::vector<std::vector<double>>;
using IntMatrix = std::vector<std::vector<int>>;

const std::vector<std::string> kStoredIds{"WorkingDirectory",
                                          "ModelExecutablePath",
                                          "KeepWorkingData",
                                          "WorkingDataMode",
                                          "SimulationName",
                                          "InitialLandSystemMap",
                                          "LandSystemServices",
                                          "LandSystems",
                                          "RegionMap",
                                          "MainSettings",
                                          "SuitabilityLayers",
                                          "ExclusionLayers",
                                          "AreaRestrictionLayers",
                                          "SelectedExclusionLayer",
                                          "LUSOrder",
                                          "LUSConversion",
                                          "ElasticityParameters",
                                          "ConversionMatrix",
                                          "SampleSettings",
                                          "NeighborhoodWeights",
                                          "ContributingLUs",
                                          "Neighborhoods",
                                          "SuitabilityRegressionParameters",
                                          "Demand"};

/// The land-system block with the stand-in program in place of the allocation program; it records
/// the hooks of a step.
class RecordingParceliaBlock : public HxParceliaModelBlock
{
public:
    explicit RecordingParceliaBlock(const std::string& xmlId) : HxParceliaModelBlock(xmlId) {}

    void PreWriteInputFiles() override
    {
        calls.push_back("PreWriteInputFiles");
        if (beforeWriting)
            beforeWriting();
        HxParceliaModelBlock::PreWriteInputFiles();
    }
    void WriteInputFiles() override
    {
        calls.push_back("WriteInputFiles");
        HxParceliaModelBlock::WriteInputFiles();
    }
    void RunModel() override
    {
        calls.push_back("RunModel");
        HxParceliaModelBlock::RunModel();
    }
    void ReadOutput() override
    {
        calls.push_back("ReadOutput");
        HxParceliaModelBlock::ReadOutput();
    }
    fs::path GetExecutablePath() const override { return program; }
    std::vector<std::string> GetArguments() const override
    {
        std::vector<std::string> arguments = HxParceliaModelBlock::GetArguments();
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        return arguments;
    }

    /// How many regular files the block's digests have read.
    std::uint64_t FilesRead() const { return m_Files.digests.FilesRead(); }

    std::vector<std::string> calls;
    /// Given to the stand-in program after the block's own arguments.
    std::vector<std::string> extraArguments;
    fs::path program = ModelBlockTest::FakeProgram();
    /// Called once the step's folder is prepared, before the input files are written.
    std::function<void()> beforeWriting;
};

/// Collects the lines passed to the message function while it lives, as "<source>: <line>".
class MessageCapture
{
public:
    MessageCapture() : m_Saved(LandweaveSDK::HxCallback::m_ReportMessage)
    {
        LandweaveSDK::HxCallback::m_ReportMessage = [this](const std::string& source, const std::string& line)
        { lines.push_back(source + ": " + line); };
    }
    ~MessageCapture() { LandweaveSDK::HxCallback::m_ReportMessage = m_Saved; }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    /// How many times the block "Model" said that a step kept the maps of the last run.
    std::size_t Kept() const
    {
        return static_cast<std::size_t>(
            std::count(lines.begin(), lines.end(),
                       std::string("Model: the inputs are those of the last run: its maps are kept")));
    }

    std::vector<std::string> lines;

private:
    LandweaveSDK::HxCallback::MessageFunction m_Saved;
};

/// Changes the first byte of the file `path` in place (same inode, same size) and gives it back the
/// modification time it had, as a writer that hides its write would: only its change time moves.
void RewriteFirstByteKeepingItsTime(const fs::path& path)
{
    struct stat before
    {
    };
    ASSERT_EQ(0, ::stat(path.c_str(), &before));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    char first = 0;
    ASSERT_EQ(1, ::pread(fd, &first, 1, 0));
    first = first == 'x' ? 'y' : 'x';
    ASSERT_EQ(1, ::pwrite(fd, &first, 1, 0));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(0, ::futimens(fd, times));
    ::close(fd);
}

/// A 3 x 4 Arc/Info grid with the lower-left corner (100, 200) and cells of 10.
std::string WriteLandSystemMap(const TempDir& dir)
{
    const std::string path = dir.File("landsystems.asc");
    WriteTextFile(path, "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value -9999\n"
                        "0 1 2 0\n1 1 2 2\n0 0 1 2\n");
    return path;
}

const std::map<int, std::string> kClasses{{2, "Forest"}, {0, "Cropland"}, {1, "Grassland"}};
const std::vector<std::string> kServices{"Crops", "Timber"};

/// Raster drivers for the maps of a new project.
class ParceliaBlockTest : public ::testing::Test
{
protected:
    void SetUp() override { HxSupportedDrivers::Init(); }
    void TearDown() override { HxSupportedDrivers::Destroy(); }

    /// `block` filled for a new project of three land systems and two services, starting in 2010.
    /// Its maps exist, so that its steps can copy them into the working folder.
    void InitialiseNewProject(HxParceliaModelBlock& block)
    {
        WriteTextFile(dir.File("regions.asc"), "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n"
                                               "0 0 0 0\n0 0 0 0\n0 0 0 0\n");
        ASSERT_TRUE(block.InitialiseForNewProject(
            "First run", HxFileName(WriteLandSystemMap(dir)), HxFileName(dir.File("regions.asc")),
            time_from_string("2010-01-01 00:00:00"), kClasses, kServices, dir.Path() / "work"));
    }

    /// `block` for a new project working in the working folder itself, its program given
    /// `arguments` besides its own, read and computed once: its next computation runs the program.
    void PrepareFirstRun(RecordingParceliaBlock& block, std::vector<std::string> arguments)
    {
        InitialiseNewProject(block);
        ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
        block.extraArguments = std::move(arguments);
        block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
        block.ComputeTransitoryVariables(ptime());
    }

    TempDir dir;
};

template <class Port> std::vector<std::string> NamesOf(const std::vector<Port*>& ports)
{
    std::vector<std::string> names;
    for (const Port* port : ports)
        names.push_back(port->GetName());
    return names;
}

/// The message of the model error that `action` raises, after checking its origin; empty when it
/// raises none.
std::string ModelErrorOf(const std::function<void()>& action, const char* sourceFile)
{
    try
    {
        action();
    }
    catch (const HxException& error)
    {
        EXPECT_EQ("LandweaveSDK", error.m_SourceLibrary);
        EXPECT_EQ(sourceFile, error.m_SourceFile);
        EXPECT_EQ(1013, error.m_Code);
        return error.what();
    }
    return std::string();
}
} // namespace

TEST(HxParceliaModelBlock, NamesItselfAndDeclaresItsVariablesInOrder)
{
    HxParceliaModelBlock block("Model");
    EXPECT_STREQ("ParceliaModelBlock", block.GetTypeName());
    EXPECT_STREQ("ParceliaModel.dll", block.GetLibraryName());
    EXPECT_EQ(1, block.GetVersion());
    EXPECT_EQ(Yearly, block.GetCalculationInterval());

    EXPECT_EQ(kStoredIds, ModelBlockTest::VariableIds(block, true));
    std::vector<std::string> all(kStoredIds.begin(), kStoredIds.begin() + 4);
    all.push_back("CurrentWorkingDirectory");
    all.insert(all.end(), kStoredIds.begin() + 4, kStoredIds.end());
    all.push_back("FinalLandUseMapFilename");
    EXPECT_EQ(all, ModelBlockTest::VariableIds(block, false));
    EXPECT_EQ(all, NamesOf(block.GetOutputPorts()));

    std::vector<std::string> interfaced;
    for (const std::string& id : kStoredIds)
    {
        if (id != "SimulationName" && id != "InitialLandSystemMap" && id != "LandSystems")
            interfaced.push_back(id);
    }
    EXPECT_EQ(interfaced, NamesOf(block.GetInterfacePorts()));
}

TEST(HxParceliaModelBlock, StartsEmptyAndRoundTripsThroughXml)
{
    LandweaveTest::EnsureXmlPlatform();
    TempDir dir;
    HxParceliaModelBlock block("Model");
    EXPECT_EQ(0, ValueOf<int>(block, "SelectedExclusionLayer"));
    EXPECT_TRUE(ValueOf<std::vector<std::string>>(block, "LandSystems").empty());
    EXPECT_TRUE(ValueOf<DoubleMatrix>(block, "Demand").empty());
    EXPECT_TRUE(ValueOf<HxFileName>(block, "FinalLandUseMapFilename").IsNoFile());
    EXPECT_EQ("", ValueOf<HxMainParceliaSettings>(block, "MainSettings").LusConvMap);

    ValueOf<std::vector<std::string>>(block, "LandSystems") = {"Cropland", "Forest"};
    ValueOf<IntMatrix>(block, "ConversionMatrix") = {{1, 0}, {1, 1}};
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::TimeStampedSubdirectory;
    XmlDocument doc("ParceliaModelBlock", dir.File("project.weaveproj"));
    block.OnWrite(doc.Root());
    std::vector<std::string> written;
    for (xercesc::DOMElement* child = doc.Root()->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling())
        written.push_back(HxLocalString(child->getTagName()).GetLocalFormAsStlString());
    EXPECT_EQ(kStoredIds, written);

    HxParceliaModelBlock copy("Copy");
    copy.OnRead(doc.Root());
    const std::map<std::string, bool> equal = copy.CompareParameterValues(block);
    EXPECT_EQ(kStoredIds.size(), equal.size());
    for (const auto& entry : equal)
        EXPECT_TRUE(entry.second) << entry.first;
    EXPECT_EQ(HxParceliaModelBlock::TimeStampedSubdirectory, ValueOf<Mode>(copy, "WorkingDataMode"));
}

// A stored value that does not read fails the block's reading with a message that names the element
// below the block's, the text it holds and why, after the sentence users know.
TEST(HxParceliaModelBlock, AValueThatDoesNotReadIsNamedWithItsTextAndWhy)
{
    LandweaveTest::EnsureXmlPlatform();
    TempDir dir;
    HxParceliaModelBlock block("Parcelia");
    ValueOf<DoubleMatrix>(block, "Demand") = {{1, 2}, {3, 4}};
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::TimeStampedSubdirectory;
    const std::string mainSettings =
        "Cannot read XML for variable 'MainSettings' in model block 'Parcelia'. ";
    const std::string wholeNumber = "which is not a whole number from -2147483648 to 2147483647.";
    const struct
    {
        const char* path;
        /// Null removes the element.
        const char* text;
        std::string message;
    } cases[] = {
        {"MainSettings/NRows", "many",
         mainSettings + "The element 'MainSettings/NRows' holds 'many', " + wholeNumber},
        {"MainSettings/Seed", "100000000000000000000",
         mainSettings + "The element 'MainSettings/Seed' holds '100000000000000000000', " + wholeNumber},
        {"MainSettings/Seed", nullptr, mainSettings + "The element 'MainSettings/Seed' is missing."},
        // A number followed by text is refused, not read as the number before the text.
        {"MainSettings/Seed", "2O100101",
         mainSettings + "The element 'MainSettings/Seed' holds '2O100101', " + wholeNumber},
        {"MainSettings/NRows", "1OO",
         mainSettings + "The element 'MainSettings/NRows' holds '1OO', " + wholeNumber},
        {"MainSettings/Cellsize", "0,5",
         mainSettings + "The element 'MainSettings/Cellsize' holds '0,5', which is not a number from "
                        "-1.79769e+308 to 1.79769e+308."},
        {"Demand/vector/elem/vector/elem", "34O68",
         "Cannot read XML for variable 'Demand' in model block 'Parcelia'. The element "
         "'Demand/vector/elem[1]/vector/elem[1]' holds '34O68', which is not a number from -1.79769e+308 to "
         "1.79769e+308."},
        {"MainSettings/Cellsize", "",
         mainSettings + "The element 'MainSettings/Cellsize' holds '', which is not a number from "
                        "-1.79769e+308 to 1.79769e+308."},
        {"Demand/vector/elem/vector/elem", "1e400",
         "Cannot read XML for variable 'Demand' in model block 'Parcelia'. The element "
         "'Demand/vector/elem[1]/vector/elem[1]' holds '1e400', which is not a number from -1.79769e+308 to "
         "1.79769e+308."},
        {"Demand/vector", nullptr,
         "Cannot read XML for variable 'Demand' in model block 'Parcelia'. The element 'Demand/vector' is "
         "missing."},
        {"KeepWorkingData", "yes",
         "Cannot read XML for variable 'KeepWorkingData' in model block 'Parcelia'. The element "
         "'KeepWorkingData' holds 'yes', which is not 1 or 0."},
        {"SampleSettings/SuitabilityMaps", nullptr,
         "Cannot read XML for variable 'SampleSettings' in model block 'Parcelia'. The element "
         "'SampleSettings/SuitabilityMaps' is missing."},
        // A long text is quoted up to its first 80 characters.
        {"WorkingDataMode",
         "0123456789012345678901234567890123456789012345678901234567890123456789x123456789 and more",
         "Cannot read XML for variable 'WorkingDataMode' in model block 'Parcelia'. The element "
         "'WorkingDataMode' "
         "holds '0123456789012345678901234567890123456789012345678901234567890123456789x123456789...', " +
             wholeNumber},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        XmlDocument doc("ParceliaModelBlock", dir.File("project.weaveproj"));
        block.OnWrite(doc.Root());
        // The first element of each name along the path.
        xercesc::DOMElement* element = doc.Root();
        std::string rest = c.path;
        while (element != nullptr && !rest.empty())
        {
            const std::size_t slash = rest.find('/');
            element = FindChildElement(element, rest.substr(0, slash));
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        ASSERT_NE(nullptr, element);
        if (c.text == nullptr)
            element->getParentNode()->removeChild(element);
        else
            element->setTextContent(LandweaveLib::XML::HxXMLString(c.text).GetUnicodeForm());

        HxParceliaModelBlock read("Parcelia");
        try
        {
            read.OnRead(doc.Root());
            ADD_FAILURE() << "read";
        }
        catch (const HxException& error)
        {
            EXPECT_EQ(1006, error.m_Code);
            EXPECT_EQ(c.message, error.what());
        }
    }
}

TEST_F(ParceliaBlockTest, NewProjectGetsTheDefaultsAndPassesTheChecks)
{
    HxParceliaModelBlock block("Model");
    InitialiseNewProject(block);

    EXPECT_EQ("First run", ValueOf<std::string>(block, "SimulationName"));
    EXPECT_EQ(HxFileName(dir.File("landsystems.asc")), ValueOf<HxFileName>(block, "InitialLandSystemMap"));
    EXPECT_EQ(HxFileName(dir.File("regions.asc")), ValueOf<HxFileName>(block, "RegionMap"));
    EXPECT_EQ(HxFileName(dir.Path() / "work"), ValueOf<HxFileName>(block, "WorkingDirectory"));
    EXPECT_EQ(HxParceliaModelBlock::TimeStampedSubdirectory, ValueOf<Mode>(block, "WorkingDataMode"));
    EXPECT_EQ((std::vector<std::string>{"Cropland", "Grassland", "Forest"}),
              ValueOf<std::vector<std::string>>(block, "LandSystems"));
    const std::vector<HxLandSystemService>& services =
        ValueOf<std::vector<HxLandSystemService>>(block, "LandSystemServices");
    ASSERT_EQ(2u, services.size());
    EXPECT_EQ("Crops", services[0].Name);
    EXPECT_EQ("Timber", services[1].Name);
    EXPECT_EQ("", services[0].Legend);
    EXPECT_EQ(-1, ValueOf<int>(block, "SelectedExclusionLayer"));

    HxMainParceliaSettings expected;
    expected.NRegions = 1;
    expected.MaxIndependentVariables = 20;
    expected.NRows = 3;
    expected.NCols = 4;
    expected.Cellsize = 10;
    expected.XllCoordinate = 100;
    expected.YllCoordinate = 200;
    expected.IterationMode = 0;
    expected.MaxAvgDiffDemandAllowed = 0.5;
    expected.MaxIndividualDiffDemandAllowed = 1.0;
    expected.StartYear = 2010;
    expected.EndYear = 2015;
    expected.OutputType = 3;
    expected.RegionSpecificRegressionChoice = 0;
    expected.InitLandUseHistory = 1;
    expected.InitLandUseHistoryYears = 5;
    expected.NeighbourhoodCalculationMode = 0;
    expected.StartAge = 5;
    expected.NeighbourhoodFunctionsEnabled = 0;
    expected.LocationSpecificAddition = 0;
    expected.DynamicLusmatrix = 0;
    expected.WriteOutputs = true;
    expected.Seed = 5;
    EXPECT_TRUE(expected == ValueOf<HxMainParceliaSettings>(block, "MainSettings"));

    EXPECT_EQ(DoubleMatrix(3, {0.0, 0.0}), ValueOf<DoubleMatrix>(block, "LUSOrder"));
    EXPECT_EQ(IntMatrix(3, {0, 0}), ValueOf<IntMatrix>(block, "LUSConversion"));
    EXPECT_EQ(std::vector<double>(3, 0.0), ValueOf<std::vector<double>>(block, "ElasticityParameters"));
    EXPECT_EQ((IntMatrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), ValueOf<IntMatrix>(block, "ConversionMatrix"));
    const HxSampleSettings& sample = ValueOf<HxSampleSettings>(block, "SampleSettings");
    EXPECT_EQ(30, sample.PctObservations);
    EXPECT_EQ(2, sample.SampleDistance);
    EXPECT_TRUE(sample.ExcludeNoData);
    EXPECT_TRUE(sample.BalancedSample);
    EXPECT_TRUE(sample.SuitabilityMaps.empty());
    EXPECT_EQ(std::vector<double>(3, 1.0), ValueOf<std::vector<double>>(block, "NeighborhoodWeights"));
    EXPECT_EQ((IntMatrix{{0}, {1}, {2}}), ValueOf<IntMatrix>(block, "ContributingLUs"));
    EXPECT_EQ(DoubleMatrix(3, {1.0}), ValueOf<DoubleMatrix>(block, "Neighborhoods"));
    EXPECT_EQ(DoubleMatrix(3, {0.0}), ValueOf<DoubleMatrix>(block, "SuitabilityRegressionParameters"));
    EXPECT_EQ(DoubleMatrix(6, {1.0, 1.0}), ValueOf<DoubleMatrix>(block, "Demand"));
    EXPECT_TRUE(ValueOf<std::vector<HxSuitabilityLayer>>(block, "SuitabilityLayers").empty());
    EXPECT_TRUE(ValueOf<std::vector<HxExclusionLayer>>(block, "ExclusionLayers").empty());
    EXPECT_TRUE(ValueOf<std::vector<HxAreaRestrictionLayer>>(block, "AreaRestrictionLayers").empty());

    EXPECT_NO_THROW(block.CheckDimensionsForTransitory());
}

TEST_F(ParceliaBlockTest, CreationForANewProjectNeedsALoadableMap)
{
    const ptime start = time_from_string("2010-01-01 00:00:00");
    std::unique_ptr<HxModelBlock> block(CreateParceliaBlock("Model", "Run",
                                                            HxFileName(WriteLandSystemMap(dir)), HxFileName(),
                                                            start, kClasses, kServices, dir.Path()));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("Model", block->GetXmlID());
    EXPECT_STREQ("ParceliaModelBlock", block->GetTypeName());
    auto& parcelia = dynamic_cast<HxParceliaModelBlock&>(*block);
    EXPECT_EQ(4, ValueOf<HxMainParceliaSettings>(parcelia, "MainSettings").NCols);
    EXPECT_EQ(3u, ValueOf<std::vector<std::string>>(parcelia, "LandSystems").size());

    const HxFileName missing(dir.File("missing.asc"));
    try
    {
        std::unique_ptr<HxModelBlock> none(CreateParceliaBlock("Model", "Run", missing, HxFileName(), start,
                                                               kClasses, kServices, dir.Path()));
        FAIL() << "a block was made without its initial map";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ("Cannot load raster map '" + missing.GetDisplayName() + "'.\n" + missing.GetNative() +
                      ": No such file or directory",
                  std::string(error.what()));
    }
}

// A project with large maps switches the process's default storage kind to tiled maps; a block made
// for a new project afterwards still reads its initial map.
TEST_F(ParceliaBlockTest, CreationForANewProjectReadsTheSameHeaderTiledAsInMemory)
{
    using LandweaveLib::MapData::g_RasterMapDefaultType;
    const LandweaveLib::MapData::HxRasterMapType saved = g_RasterMapDefaultType;
    LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path();
    std::vector<HxMainParceliaSettings> read;
    for (const auto kind : {LandweaveLib::MapData::ETiled, LandweaveLib::MapData::EInMemory})
    {
        g_RasterMapDefaultType = kind;
        std::unique_ptr<HxModelBlock> block;
        try
        {
            block.reset(CreateParceliaBlock("Model", "Run", HxFileName(WriteLandSystemMap(dir)), HxFileName(),
                                            time_from_string("2010-01-01 00:00:00"), kClasses, kServices,
                                            dir.Path()));
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(kind, g_RasterMapDefaultType);
        g_RasterMapDefaultType = saved;
        ASSERT_NE(nullptr, block);
        read.push_back(
            ValueOf<HxMainParceliaSettings>(dynamic_cast<HxParceliaModelBlock&>(*block), "MainSettings"));
    }
    LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();
    for (const HxMainParceliaSettings& settings : read)
    {
        EXPECT_EQ(3, settings.NRows);
        EXPECT_EQ(4, settings.NCols);
        EXPECT_EQ(10, settings.Cellsize);
        EXPECT_EQ(100, settings.XllCoordinate);
        EXPECT_EQ(200, settings.YllCoordinate);
    }
}

namespace
{
/// The interface ports brought up to date, in order.
class RecordingMediator : public HxInterfacePortMediator
{
public:
    void Initialise(HxInterfacePortBase* port,
                    const boost::function<void(HxInterfacePortBase*)>& refresh) override
    {
        initialised.push_back(port->GetName());
        HxInterfacePortMediator::Initialise(port, refresh);
    }
    std::vector<std::string> initialised;
};

/// Each item as "description: file", a folder marked "(folder)".
std::vector<std::string> ItemsOf(const LandweaveLib::File::HxFileNameCollection& files)
{
    std::vector<std::string> items;
    for (int i = 0; i < files.GetCount(); ++i)
        items.push_back(files.GetDescription(i) + ": " + files.GetFileName(i).GetDisplayName() +
                        (files.IsFolder(i) ? " (folder)" : ""));
    return items;
}
} // namespace

// The maps the block reads, its layers' legends and its working folder are its external files: a
// project saved elsewhere with its data can carry them, and the block then reads and writes there.
TEST_F(ParceliaBlockTest, ListsTheFilesItReadsAndWorksInAndTakesThemUnderNewNames)
{
    using LandweaveLib::File::HxFileNameCollection;
    // Without files: the two maps never set, no working folder.
    EXPECT_EQ((std::vector<std::string>{"InitialLandSystemMap_map: -", "RegionMap_map: -"}),
              ItemsOf(HxParceliaModelBlock("Empty").GetExternalFileNames()));

    HxParceliaModelBlock block("MB_Parcelia");
    InitialiseNewProject(block);
    const std::string grid = "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n"
                             "1 2 3 4\n5 6 7 8\n9 10 11 12\n";
    WriteTextFile(dir.File("elevation.asc"), grid);
    WriteTextFile(dir.File("reserve.asc"), grid);
    WriteTextFile(dir.File("Legends/Elevation.txt"), "elevation legend");
    HxSuitabilityLayer elevation;
    elevation.Filename = HxFileName(dir.File("elevation.asc"));
    elevation.Legend = HxFileName(dir.File("Legends/Elevation.txt"));
    elevation.Name = "Elevation";
    ValueOf<std::vector<HxSuitabilityLayer>>(block, "SuitabilityLayers") = {elevation};
    HxAreaRestrictionLayer reserve;
    reserve.Filename = HxFileName(dir.File("reserve.asc"));
    reserve.Name = "Reserve";
    ValueOf<std::vector<HxAreaRestrictionLayer>>(block, "AreaRestrictionLayers") = {reserve};

    const HxFileNameCollection files = block.GetExternalFileNames();
    EXPECT_EQ((std::vector<std::string>{
                  "InitialLandSystemMap_map: " + dir.File("landsystems.asc"),
                  "RegionMap_map: " + dir.File("regions.asc"),
                  "SuitabilityLayers_0_map: " + dir.File("elevation.asc"),
                  "SuitabilityLayers_0_legend: " + dir.File("Legends/Elevation.txt"),
                  "AreaRestrictionLayers_0_map: " + dir.File("reserve.asc"),
                  "WorkingDirectory_folder: " + dir.File("work") + " (folder)",
              }),
              ItemsOf(files));

    // Every file under the folder "export": the maps and the legend are copied there byte for
    // byte, the working folder is only named; every interface port of a changed variable is
    // brought up to date (the initial map has none).
    HxFileNameCollection moved;
    for (int i = 0; i < files.GetCount(); ++i)
    {
        const fs::path file = files.GetFileName(i).GetPath();
        const std::string name = file.parent_path().filename() == "Legends"
                                     ? "Legends/" + file.filename().string()
                                     : file.filename().string();
        if (files.IsFolder(i))
            moved.AddFolder(files.GetDescription(i), HxFileName(dir.File("export/" + name)));
        else
            moved.AddItem(files.GetDescription(i), HxFileName(dir.File("export/" + name)));
    }
    RecordingMediator mediator;
    block.SetExternalFileNames(moved, mediator);
    EXPECT_EQ((std::vector<std::string>{"SuitabilityLayers", "AreaRestrictionLayers", "WorkingDirectory",
                                        "RegionMap"}),
              mediator.initialised);
    EXPECT_EQ(ItemsOf(moved), ItemsOf(block.GetExternalFileNames()));
    for (const char* name :
         {"landsystems.asc", "regions.asc", "elevation.asc", "reserve.asc", "Legends/Elevation.txt"})
        EXPECT_EQ(LandweaveTest::ReadTextFile(dir.File(name)),
                  LandweaveTest::ReadTextFile(dir.File("export/") + name))
            << name;
    EXPECT_FALSE(fs::exists(dir.File("export/work")));
    EXPECT_EQ(HxFileName(dir.File("export/work")), ValueOf<HxFileName>(block, "WorkingDirectory"));
    EXPECT_EQ(HxFileName(dir.File("export/regions.asc")), ValueOf<HxFileName>(block, "RegionMap"));

    // The former names back in place: taken without a copy.
    HxFileNameCollection back = files;
    back.SetInPlace(true);
    fs::remove(dir.File("landsystems.asc"));
    RecordingMediator again;
    block.SetExternalFileNames(back, again);
    EXPECT_EQ(ItemsOf(files), ItemsOf(block.GetExternalFileNames()));
    EXPECT_FALSE(fs::exists(dir.File("landsystems.asc")));

    // A map that cannot be copied: the raster-map error, and the map keeps its name.
    try
    {
        block.SetExternalFileNames(HxFileNameCollection("InitialLandSystemMap_map",
                                                        HxFileName(dir.File("elsewhere/landsystems.asc"))),
                                   again);
        ADD_FAILURE() << "no error";
    }
    catch (const HxException& error)
    {
        EXPECT_EQ(1009, error.m_Code);
        EXPECT_EQ("Cannot copy raster map from '" + dir.File("landsystems.asc") + "' to '" +
                      dir.File("elsewhere/landsystems.asc") +
                      "': the map cannot be read: No such file or directory.",
                  std::string(error.what()));
    }
    EXPECT_EQ(HxFileName(dir.File("landsystems.asc")), ValueOf<HxFileName>(block, "InitialLandSystemMap"));
}

TEST_F(ParceliaBlockTest, DimensionChecksReportTheFirstMismatch)
{
    struct Case
    {
        const char* what;
        std::function<void(HxParceliaModelBlock&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"elasticities",
         [](HxParceliaModelBlock& b) { ValueOf<std::vector<double>>(b, "ElasticityParameters").pop_back(); },
         "ElasticityParameters has 2 land systems, but should have 3."},
        {"conversion rows",
         [](HxParceliaModelBlock& b) { ValueOf<IntMatrix>(b, "ConversionMatrix").pop_back(); },
         "ConversionMatrix has 2 land systems, but should have 3."},
        {"conversion row",
         [](HxParceliaModelBlock& b) { ValueOf<IntMatrix>(b, "ConversionMatrix")[1].pop_back(); },
         "ConversionMatrix[1] has 2 land systems, but should have 3."},
        {"service conversion",
         [](HxParceliaModelBlock& b) { ValueOf<IntMatrix>(b, "LUSConversion")[0].push_back(0); },
         "LUSConversion[0] has 3 land system services, but should have 2."},
        {"service order",
         [](HxParceliaModelBlock& b) {
             ValueOf<DoubleMatrix>(b, "LUSOrder").push_back({0, 0});
         },
         "LUSOrder has 4 land systems, but should have 3."},
        {"neighbourhoods",
         [](HxParceliaModelBlock& b) { ValueOf<DoubleMatrix>(b, "Neighborhoods").pop_back(); },
         "Neighborhoods has 2 land systems, but should have 3."},
        {"regression",
         [](HxParceliaModelBlock& b)
         {
             ValueOf<std::vector<HxSuitabilityLayer>>(b, "SuitabilityLayers").resize(2);
             ValueOf<DoubleMatrix>(b, "SuitabilityRegressionParameters") = {{1, 2, 3}, {1, 2}, {1, 2, 3}};
         },
         "SuitabilityRegressionParameters[1] has 2 regression parameters, but should have 3."},
        {"first of two",
         [](HxParceliaModelBlock& b)
         {
             ValueOf<DoubleMatrix>(b, "LUSOrder").clear();
             ValueOf<std::vector<double>>(b, "ElasticityParameters").push_back(1);
         },
         "ElasticityParameters has 4 land systems, but should have 3."},
        {"unchecked parameters and ragged neighbourhoods",
         [](HxParceliaModelBlock& b)
         {
             ValueOf<DoubleMatrix>(b, "Neighborhoods") = {{1}, {0.5, 0.25}, {}};
             ValueOf<DoubleMatrix>(b, "Demand").clear();
             ValueOf<std::vector<double>>(b, "NeighborhoodWeights").clear();
             ValueOf<IntMatrix>(b, "ContributingLUs") = {{0}};
             ValueOf<std::vector<HxExclusionLayer>>(b, "ExclusionLayers").resize(4);
         },
         ""},
    };
    for (const Case& c : cases)
    {
        HxParceliaModelBlock block("Model");
        InitialiseNewProject(block);
        c.change(block);
        EXPECT_EQ(c.message, ModelErrorOf([&] { block.CheckDimensionsForTransitory(); }, "ModelUtil"))
            << c.what;
        EXPECT_NO_THROW(block.CheckDimensionsForAccumulating());
    }
}

TEST(HxParceliaModelBlock, ArgumentsNameTheDemandFileAndTheRegionMap)
{
    HxParceliaModelBlock block("Model");
    int& selected = ValueOf<int>(block, "SelectedExclusionLayer");
    std::vector<HxExclusionLayer>& layers = ValueOf<std::vector<HxExclusionLayer>>(block, "ExclusionLayers");
    layers.resize(2);
    layers[0].Filename = HxFileName("/data/maps/excl.asc");
    layers[1].Filename = HxFileName("C:\\maps\\protected areas.tif");

    selected = -1;
    EXPECT_EQ((std::vector<std::string>{"demand.in1", "region.asc"}), block.GetArguments());
    selected = 0;
    EXPECT_EQ((std::vector<std::string>{"demand.in1", "excl.asc"}), block.GetArguments());
    selected = 1;
    EXPECT_EQ("protected areas.tif", block.GetRegionFileName());

    struct Case
    {
        int selected;
        const char* file; // of the first layer
        std::string message;
    };
    const Case cases[] = {
        {2, "/data/maps/excl.asc",
         "SelectedExclusionLayer has the value 2, but should be -1 (the region map) or the index of one of "
         "the 2 "
         "ExclusionLayers."},
        {-2, "/data/maps/excl.asc",
         "SelectedExclusionLayer has the value -2, but should be -1 (the region map) or the index of one of "
         "the 2 "
         "ExclusionLayers."},
        {0, "/data/maps/..", "ExclusionLayers[0] has the map '/data/maps/..', which does not name a file."},
        {0, "/data/maps/", "ExclusionLayers[0] has the map '/data/maps/', which does not name a file."},
        {0, "/data/maps/.", "ExclusionLayers[0] has the map '/data/maps/.', which does not name a file."},
    };
    for (const Case& c : cases)
    {
        selected = c.selected;
        layers[0].Filename = HxFileName(c.file);
        EXPECT_EQ(c.message, ModelErrorOf([&] { block.GetArguments(); }, "ParceliaModelBlock")) << c.file;
    }
}

TEST(HxParceliaModelBlock, ProgramAndTemplatesAreBesideTheExecutable)
{
    HxParceliaModelBlock block("Model");
    const fs::path folder(StdAppExecutableDir());
    EXPECT_EQ(folder / "Parcelia", block.GetExecutablePath());
    EXPECT_EQ(folder / "templates", block.GetTemplateDirectory());
    EXPECT_EQ(folder / "templates", block.GetInputTemplateDirectory());
}

TEST_F(ParceliaBlockTest, StepsRunTheProgramFromTheSecondComputationOnAndAfterEveryReset)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    const fs::path work = dir.Path() / "work";
    fs::create_directories(work);
    HxFileName& result = ValueOf<HxFileName>(block, "FinalLandUseMapFilename");

    block.ComputeTransitoryVariables(time_from_string("2010-01-01 00:00:00"));
    EXPECT_TRUE(block.calls.empty());
    EXPECT_TRUE(result.IsNoFile());
    EXPECT_TRUE(RecordedRuns(work).empty());

    const std::vector<std::string> step{"PreWriteInputFiles", "WriteInputFiles", "RunModel", "ReadOutput"};
    block.ComputeTransitoryVariables(time_from_string("2011-01-01 00:00:00"));
    EXPECT_EQ(step, block.calls);
    EXPECT_EQ(HxFileName(work / "cov_all.5.asc"), result);
    std::vector<ModelBlockTest::Run> runs = RecordedRuns(work);
    ASSERT_EQ(1u, runs.size());
    EXPECT_TRUE(fs::equivalent(work, runs[0].folder));
    EXPECT_EQ((std::vector<std::string>{"demand.in1", "region.asc"}), runs[0].arguments);

    // A reset does not bring the skipped first computation back.
    block.calls.clear();
    block.DoReset(time_from_string("2010-01-01 00:00:00"));
    HxMainParceliaSettings& settings = ValueOf<HxMainParceliaSettings>(block, "MainSettings");
    settings.EndYear = settings.StartYear;
    block.ComputeTransitoryVariables(time_from_string("2010-01-01 00:00:00"));
    EXPECT_EQ(step, block.calls);
    EXPECT_EQ(HxFileName(work / "cov_all.0.asc"), result);
    EXPECT_EQ(2u, RecordedRuns(work).size());
}

// Years whose span does not fit an int, or that the program refuses, name no result map: the
// block reports them as a model error instead of an overflowed number.
TEST_F(ParceliaBlockTest, ResultOfYearsTheProgramCannotBeGivenIsAModelError)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    HxMainParceliaSettings& settings = ValueOf<HxMainParceliaSettings>(block, "MainSettings");
    HxFileName& result = ValueOf<HxFileName>(block, "FinalLandUseMapFilename");

    settings.StartYear = std::numeric_limits<int>::min();
    settings.EndYear = std::numeric_limits<int>::max();
    EXPECT_EQ("MainSettings has the start year -2147483648 and the end year 2147483647, 4294967295 years "
              "apart, but should have at most 1000 years from start to end.",
              ModelErrorOf([&] { block.ReadOutput(); }, "ParceliaInputFiles"));
    EXPECT_TRUE(result.IsNoFile());

    // A step with such years stops before the program runs.
    block.ComputeTransitoryVariables(time_from_string("2010-01-01 00:00:00"));
    block.calls.clear();
    EXPECT_NE("",
              ModelErrorOf([&] { block.ComputeTransitoryVariables(time_from_string("2011-01-01 00:00:00")); },
                           "ParceliaInputFiles"));
    EXPECT_EQ((std::vector<std::string>{"PreWriteInputFiles", "WriteInputFiles"}), block.calls);
    EXPECT_TRUE(RecordedRuns(dir.Path() / "work").empty());

    settings.StartYear = std::numeric_limits<int>::max() - 1000;
    block.ReadOutput();
    EXPECT_EQ(HxFileName(dir.Path() / "work" / "cov_all.1000.asc"), result);
}

// A working-data mode that is neither 0 nor 1 is refused when the block takes up what it read, not
// at a later step with an error about the working folder.
TEST_F(ParceliaBlockTest, WorkingDataModeOtherThanZeroOrOneIsRefusedOnReading)
{
    LandweaveTest::EnsureXmlPlatform();
    HxParceliaModelBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = static_cast<Mode>(2);
    XmlDocument doc("ParceliaModelBlock", dir.File("project.weaveproj"));
    block.OnWrite(doc.Root());
    const xercesc::DOMElement* element = doc.Root();

    HxParceliaModelBlock read("Model");
    read.OnRead(element);
    EXPECT_EQ("WorkingDataMode has the value 2, but should be 0 (the WorkingDirectory itself) or 1 (a "
              "time-stamped folder inside the WorkingDirectory).",
              ModelErrorOf([&] { read.PostOnRead(time_from_string("2010-01-01 00:00:00")); },
                           "CommandLineModelWrapperBlock"));
}

TEST_F(ParceliaBlockTest, FailedRunKeepsThePreviousResult)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    block.SetClock([] { return time_from_string("2031-12-24 18:00:00"); });
    const fs::path work = dir.Path() / "work" / "2031-12-24_18-00-00";
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    HxFileName& result = ValueOf<HxFileName>(block, "FinalLandUseMapFilename");
    ASSERT_EQ(HxFileName(work / "cov_all.5.asc"), result);

    WriteTextFile((work / "fake_exit.txt").string(), "3");
    ValueOf<HxMainParceliaSettings>(block, "MainSettings").EndYear = 2012;
    block.calls.clear();
    try
    {
        block.ComputeTransitoryVariables(ptime());
        FAIL() << "the failed run was not reported";
    }
    catch (const HxException& error)
    {
        EXPECT_EQ(1000, error.m_Code);
        EXPECT_EQ("CommandLineModelWrapperBlock", error.m_SourceFile);
        EXPECT_EQ("Error while executing model with command '" + ModelBlockTest::FakeProgram().string() +
                      " demand.in1 region.asc'\nOutput to stdout:\nOutput to stderr:\nfailing as asked",
                  std::string(error.what()));
    }
    EXPECT_EQ((std::vector<std::string>{"PreWriteInputFiles", "WriteInputFiles", "RunModel"}), block.calls);
    EXPECT_EQ(HxFileName(work / "cov_all.5.asc"), result);
}

// The files the block lists as the program's inputs are exactly those its writing leaves in the
// working folder, with the first area restriction beyond the list missing; the results are the
// year maps after the initial one.
TEST_F(ParceliaBlockTest, InputAndResultFilesAreThoseTheWritingLeavesAndTheProgramWrites)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    WriteTextFile(dir.File("layer.asc"), LandweaveTest::ReadTextFile(dir.File("regions.asc")));
    HxSuitabilityLayer suitability;
    suitability.Filename = HxFileName(dir.File("layer.asc"));
    ValueOf<std::vector<HxSuitabilityLayer>>(block, "SuitabilityLayers") = {suitability, suitability};
    HxAreaRestrictionLayer restriction;
    restriction.Filename = HxFileName(dir.File("layer.asc"));
    ValueOf<std::vector<HxAreaRestrictionLayer>>(block, "AreaRestrictionLayers") = {restriction};
    HxExclusionLayer exclusion;
    exclusion.Filename = HxFileName(dir.File("layer.asc"));
    ValueOf<std::vector<HxExclusionLayer>>(block, "ExclusionLayers") = {exclusion};
    ValueOf<int>(block, "SelectedExclusionLayer") = 0;

    const std::vector<std::string> inputs{"allow.txt",          "main.1",
                                          "demand.in1",         "neighmat.txt",
                                          "alloc1.reg",         "alloc2.reg",
                                          "lusmatrix.txt",      "lusconv.txt",
                                          "sc1gr0.fil.asc",     "sc1gr1.fil.asc",
                                          "arearestr0.fil.asc", "arearestr1.fil.asc",
                                          "layer.asc",          "cov_all.0.asc"};
    EXPECT_EQ(inputs, block.InputFileNames());
    EXPECT_EQ((std::vector<std::string>{"cov_all.1.asc", "cov_all.2.asc", "cov_all.3.asc", "cov_all.4.asc",
                                        "cov_all.5.asc"}),
              block.OutputFileNames());

    const fs::path work = dir.Path() / "work";
    WriteTextFile((work / "arearestr1.fil.asc").string(), "left by an earlier step");
    block.PrepareWorkingDirectory();
    block.WriteInputFiles();
    for (const std::string& name : inputs)
        EXPECT_EQ(name != "arearestr1.fil.asc", fs::is_regular_file(work / name)) << name;
}

// A step whose program, arguments and input files are those of the last run that ended well, while
// that run's maps are as it left them, keeps the maps and says so; any change runs the program
// again, whose maps are then kept by the steps after it.
TEST_F(ParceliaBlockTest, StepsThatWouldRepeatTheLastRunKeepItsMaps)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    const fs::path work = dir.Path() / "work";
    const fs::path record = work / HxParceliaRunRecord::FileName;
    HxFileName& result = ValueOf<HxFileName>(block, "FinalLandUseMapFilename");
    MessageCapture messages;

    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    ASSERT_EQ(1u, RecordedRuns(work).size());
    EXPECT_TRUE(fs::is_regular_file(record));
    EXPECT_EQ(0u, messages.Kept());
    const std::string lastMap = LandweaveTest::ReadTextFile((work / "cov_all.5.asc").string());
    ASSERT_NE("", lastMap);

    block.calls.clear();
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(1u, RecordedRuns(work).size());
    // The maps are those the program made in this run: the user has read its lines already.
    EXPECT_EQ(0u, messages.Kept());
    // The step is the same but for the program's start: the same hooks, the same result.
    EXPECT_EQ((std::vector<std::string>{"PreWriteInputFiles", "WriteInputFiles", "RunModel", "ReadOutput",
                                        "PreWriteInputFiles", "WriteInputFiles", "RunModel", "ReadOutput"}),
              block.calls);
    EXPECT_EQ(HxFileName(work / "cov_all.5.asc"), result);
    EXPECT_EQ(lastMap, LandweaveTest::ReadTextFile((work / "cov_all.5.asc").string()));

    const fs::path otherProgram = dir.Path() / "other-program";
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a demand edited",
         [&]
         {
             ValueOf<DoubleMatrix>(block, "Demand")[3][1] = 7.5;
         }},
        {"an end year edited",
         [&]
         {
             ValueOf<HxMainParceliaSettings>(block, "MainSettings").EndYear = 2013;
         }},
        {"the initial map changed on disk",
         [&]
         {
             WriteTextFile(dir.File("landsystems.asc"), "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\n"
                                                        "cellsize 10\nNODATA_value -9999\n"
                                                        "0 1 2 0\n1 1 2 2\n0 0 1 1\n");
         }},
        {"a map removed",
         [&]
         {
             fs::remove(work / "cov_all.2.asc");
         }},
        {"a map changed",
         [&]
         {
             WriteTextFile((work / "cov_all.3.asc").string(), "year 3\nchanged\n");
         }},
        // Within the same second, at the same size, its time put back: its change time tells.
        {"a map rewritten in place",
         [&]
         {
             RewriteFirstByteKeepingItsTime(work / "cov_all.2.asc");
         }},
        {"a map replaced by a link to a copy",
         [&]
         {
             LandweaveTest::CopyFile(work / "cov_all.1.asc", dir.Path() / "copy.asc", true);
             fs::remove(work / "cov_all.1.asc");
             fs::create_symlink(dir.Path() / "copy.asc", work / "cov_all.1.asc");
         }},
        {"another program",
         [&]
         {
             LandweaveTest::CopyFile(ModelBlockTest::FakeProgram(), otherProgram);
             fs::permissions(otherProgram, fs::owner_all | fs::add_perms);
             block.program = otherProgram;
         }},
        {"the program file changed",
         [&]
         {
             std::ofstream(otherProgram.string(), std::ios::app) << "x";
         }},
        {"the record removed",
         [&]
         {
             fs::remove(record);
         }},
        {"the record garbled",
         [&]
         {
             std::string text = LandweaveTest::ReadTextFile(record.string());
             text.replace(text.find("output "), 7, "outpt ");
             WriteTextFile(record.string(), text);
         }},
    };
    std::size_t runs = 1;
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        const std::size_t kept = messages.Kept();
        c.change();
        block.ComputeTransitoryVariables(ptime());
        EXPECT_EQ(++runs, RecordedRuns(work).size());
        EXPECT_EQ(kept, messages.Kept());
        block.ComputeTransitoryVariables(ptime());
        EXPECT_EQ(runs, RecordedRuns(work).size());
        EXPECT_EQ(kept, messages.Kept());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "cov_all.1.asc")));
    }
    EXPECT_EQ(HxFileName(work / "cov_all.3.asc"), result);
    EXPECT_EQ("year 3\n" + LandweaveTest::ReadTextFile((work / "demand.in1").string()),
              LandweaveTest::ReadTextFile((work / "cov_all.3.asc").string()));

    // An input file rewritten in place within the same second is written anew by the step, which
    // then has the inputs of the last run again.
    const std::string conversions = LandweaveTest::ReadTextFile((work / "lusconv.txt").string());
    RewriteFirstByteKeepingItsTime(work / "lusconv.txt");
    block.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(conversions, LandweaveTest::ReadTextFile((work / "lusconv.txt").string()));
    EXPECT_EQ(runs, RecordedRuns(work).size());
}

// A step trusts the files it compares, and the record of the last run, without reading them only
// while their times lie before the moment their last reading began, which the block's clock gives
// to its digests and its record alike: with that moment set before the files' times, every step
// that keeps the maps reads each of them again, the record included, and keeps them all the same.
// A clock set later, a day after the files' times, holds for every reading after it.
TEST_F(ParceliaBlockTest, AKeptStepReadsItsFilesAgainWhileTheirReadingsBeganBeforeTheirTimes)
{
    using LandweaveLib::IO::HxFileMoment;
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    std::uint64_t readings = 0;
    const auto clockAt = [&readings](HxFileMoment moment)
    {
        return [&readings, moment]
        {
            ++readings;
            return moment;
        };
    };
    block.SetFileClock(clockAt(HxFileMoment{0, 0}));
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    const fs::path work = dir.Path() / "work";
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    ASSERT_EQ(1u, RecordedRuns(work).size());

    // The readings of a step that keeps the maps, and how many of them were of the record.
    const auto keptStep = [&]
    {
        readings = 0;
        const std::uint64_t filesRead = block.FilesRead();
        block.ComputeTransitoryVariables(ptime());
        EXPECT_EQ(1u, RecordedRuns(work).size());
        return std::make_pair(readings, readings - (block.FilesRead() - filesRead));
    };
    // The program, the inputs but the missing one beyond the area restrictions, the maps.
    const std::uint64_t files = block.InputFileNames().size() + block.OutputFileNames().size();
    for (int step = 0; step < 2; ++step)
    {
        const auto [read, records] = keptStep();
        EXPECT_LE(files, read - records);
        EXPECT_EQ(1u, records);
    }
    // Read once more from a moment after their times, they are trusted from then on.
    block.SetFileClock(clockAt(HxFileMoment{HxFileMoment::Now().seconds + 24 * 60 * 60, 0}));
    EXPECT_LE(files + 1, keptStep().first);
    EXPECT_EQ(0u, keptStep().first);
}

// With a folder made per step, the step's folder takes the maps of the last run as copies of its
// own, with a record of its own: the next folder takes them from there.
TEST_F(ParceliaBlockTest, AFolderMadePerStepTakesTheLastRunsMapsAsFilesOfItsOwn)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    int second = 0;
    block.SetClock([&] { return time_from_string("2031-12-24 18:00:00") + boost::posix_time::seconds(second); });
    auto folder = [&](int s) { return dir.Path() / "work" / ("2031-12-24_18-00-0" + std::to_string(s)); };
    HxFileName& result = ValueOf<HxFileName>(block, "FinalLandUseMapFilename");
    MessageCapture messages;

    block.ComputeTransitoryVariables(ptime());
    second = 1;
    block.ComputeTransitoryVariables(ptime());
    ASSERT_EQ(1u, RecordedRuns(folder(1)).size());

    // A link planted at a map's name in the step's folder is replaced by the copy, never written
    // through.
    const fs::path victim = dir.Path() / "someone else's file.asc";
    WriteTextFile(victim.string(), "not the run's");
    block.beforeWriting = [&]
    {
        if (second == 3)
            fs::create_symlink(victim, folder(3) / "cov_all.2.asc");
    };
    for (second = 2; second <= 3; ++second)
    {
        SCOPED_TRACE(second);
        block.ComputeTransitoryVariables(ptime());
        EXPECT_TRUE(RecordedRuns(folder(second)).empty());
        // The maps are those the program made in this run: the user has read its lines already.
        EXPECT_EQ(0u, messages.Kept());
        EXPECT_EQ(HxFileName(folder(second) / "cov_all.5.asc"), result);
        EXPECT_TRUE(fs::is_regular_file(folder(second) / HxParceliaRunRecord::FileName));
        for (int k = 1; k <= 5; ++k)
        {
            const std::string name = "cov_all." + std::to_string(k) + ".asc";
            const fs::path map = folder(second) / name;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(map))) << name;
            EXPECT_FALSE(fs::equivalent(map, folder(1) / name)) << name;
            EXPECT_EQ(LandweaveTest::ReadTextFile((folder(1) / name).string()),
                      LandweaveTest::ReadTextFile(map.string()))
                << name;
        }
    }

    EXPECT_EQ("not the run's", LandweaveTest::ReadTextFile(victim.string()));
    block.beforeWriting = nullptr;

    // A map missing from the last step's folder, then an edited parameter: the program runs.
    fs::remove(folder(3) / "cov_all.4.asc");
    second = 4;
    block.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(1u, RecordedRuns(folder(4)).size());
    ValueOf<DoubleMatrix>(block, "Demand")[2][0] = 3.25;
    second = 5;
    block.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(1u, RecordedRuns(folder(5)).size());
    EXPECT_EQ(0u, messages.Kept());
    EXPECT_EQ(HxFileName(folder(5) / "cov_all.5.asc"), result);
}

// What the program said of the maps belongs to them: a step that keeps the maps of a run that the
// user has not seen in this run (another process, or a run before a reset) says so once and tells
// that run's lines again, marked as the last run's; the steps after it say nothing more.
TEST_F(ParceliaBlockTest, AStepThatKeepsAnEarlierRunsMapsTellsWhatTheProgramSaidOfThemOnce)
{
    const std::vector<std::string> said{"Year 2011 (1 of 5): demand met after 2 iterations.",
                                        "Year 2012 (2 of 5): warning: demand not met after 9 iterations."};
    const std::string program = ModelBlockTest::FakeProgram().filename().string();
    std::vector<std::string> told;
    for (const std::string& line : said)
        told.push_back(program + ": " + line);
    std::vector<std::string> toldAgain{"Model: the inputs are those of the last run: its maps are kept"};
    for (const std::string& line : said)
        toldAgain.push_back(program + " (last run): " + line);
    const auto setUp = [&](RecordingParceliaBlock& block)
    {
        PrepareFirstRun(block, {"--stdout-line=" + said[0], "--stdout-line=" + said[1]});
    };
    const fs::path work = dir.Path() / "work";
    {
        RecordingParceliaBlock first("Model");
        setUp(first);
        MessageCapture messages;
        first.ComputeTransitoryVariables(ptime());
        first.ComputeTransitoryVariables(ptime());
        EXPECT_EQ(told, messages.lines);
    }
    ASSERT_EQ(1u, RecordedRuns(work).size());

    RecordingParceliaBlock second("Model");
    setUp(second);
    MessageCapture messages;
    for (int step = 0; step < 3; ++step)
        second.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(1u, RecordedRuns(work).size());
    EXPECT_EQ(toldAgain, messages.lines);

    // A reset and the steps after it in the same action keep the maps the user has read of in it.
    messages.lines.clear();
    second.DoReset(time_from_string("2010-01-01 00:00:00"));
    for (int year = 2010; year <= 2012; ++year)
        second.ComputeTransitoryVariables(time_from_string(std::to_string(year) + "-01-01 00:00:00"));
    EXPECT_TRUE(messages.lines.empty());

    // Each action tells them once, at its first computation that keeps the maps, whatever it is: a
    // reset's, the step of a run after a step or after a pause.
    LandweaveSDK::HxCallback::BeginAction();
    second.DoReset(time_from_string("2010-01-01 00:00:00"));
    for (int year = 2010; year <= 2012; ++year)
        second.ComputeTransitoryVariables(time_from_string(std::to_string(year) + "-01-01 00:00:00"));
    EXPECT_EQ(toldAgain, messages.lines);
    messages.lines.clear();
    LandweaveSDK::HxCallback::BeginAction();
    second.ComputeTransitoryVariables(time_from_string("2013-01-01 00:00:00"));
    second.ComputeTransitoryVariables(time_from_string("2014-01-01 00:00:00"));
    EXPECT_EQ(toldAgain, messages.lines);
    EXPECT_EQ(1u, RecordedRuns(work).size());

    // An action that runs the program (an edit computed again at the reset's time) tells its lines
    // as the program writes them and never again as the last run's at the steps after it.
    messages.lines.clear();
    LandweaveSDK::HxCallback::BeginAction();
    second.DoReset(time_from_string("2010-01-01 00:00:00"));
    second.extraArguments = {"--stdout-line=" + said[1], "--stdout-line=" + said[0]};
    for (int year = 2010; year <= 2012; ++year)
        second.ComputeTransitoryVariables(time_from_string(std::to_string(year) + "-01-01 00:00:00"));
    EXPECT_EQ((std::vector<std::string>{told[1], told[0]}), messages.lines);
    EXPECT_EQ(2u, RecordedRuns(work).size());
}

// A program that writes a million lines leaves a record that the next run reads back: it keeps the
// maps and tells the first and the last of the lines again, with the count of those left out.
TEST_F(ParceliaBlockTest, AProgramThatWritesAMillionLinesLeavesARecordThatTheNextRunKeeps)
{
    const auto setUp = [&](RecordingParceliaBlock& block)
    {
        PrepareFirstRun(block, {"--stdout-lines=1000000,Year"});
    };
    const fs::path work = dir.Path() / "work";
    {
        RecordingParceliaBlock first("Model");
        setUp(first);
        std::size_t told = 0;
        const LandweaveSDK::HxCallback::MessageFunction saved = LandweaveSDK::HxCallback::m_ReportMessage;
        LandweaveSDK::HxCallback::m_ReportMessage = [&told](const std::string&, const std::string&)
        {
            ++told;
        };
        first.ComputeTransitoryVariables(ptime());
        LandweaveSDK::HxCallback::m_ReportMessage = saved;
        EXPECT_EQ(1000000u, told);
    }
    ASSERT_EQ(1u, RecordedRuns(work).size());
    ASSERT_TRUE(HxParceliaRunRecord::Read(work));

    RecordingParceliaBlock second("Model");
    setUp(second);
    MessageCapture messages;
    second.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(1u, RecordedRuns(work).size());
    EXPECT_EQ(1u, messages.Kept());
    const std::string source = ModelBlockTest::FakeProgram().filename().string() + " (last run): ";
    std::vector<std::string> toldAgain{"Model: the inputs are those of the last run: its maps are kept"};
    for (int k = 1; k <= 500; ++k)
        toldAgain.push_back(source + "Year " + std::to_string(k));
    toldAgain.push_back(source + "[999000 lines left out]");
    for (int k = 999501; k <= 1000000; ++k)
        toldAgain.push_back(source + "Year " + std::to_string(k));
    EXPECT_EQ(toldAgain, messages.lines);
}

// A record holds the program's lines within its bound beside the rest of the record. A program that
// writes 2,000 lines of 4,000 bytes, with long arguments that the record holds as well, leaves the
// first and the last of its lines, alike by bytes, with the count of those left out: the next run
// reads the record back, keeps the maps and tells those lines again.
TEST_F(ParceliaBlockTest, AProgramThatWritesMoreThanItsRecordHoldsLeavesARecordThatTheNextRunKeeps)
{
    const std::string text(3995, 'x');
    // The 1,001 lines that a run keeps of 4,000 bytes would take the record near its bound; the
    // arguments take it past.
    std::vector<std::string> arguments{"--stdout-lines=2000," + text};
    for (int k = 0; k < 64; ++k)
        arguments.push_back("--note=" + std::string(4000, static_cast<char>('a' + k % 26)));
    const auto setUp = [&](RecordingParceliaBlock& block)
    {
        PrepareFirstRun(block, arguments);
    };
    const fs::path work = dir.Path() / "work";
    {
        RecordingParceliaBlock first("Model");
        setUp(first);
        MessageCapture messages;
        first.ComputeTransitoryVariables(ptime());
        EXPECT_EQ(2000u, messages.lines.size());
    }
    ASSERT_EQ(1u, RecordedRuns(work).size());
    ASSERT_TRUE(fs::is_regular_file(work / HxParceliaRunRecord::FileName));
    EXPECT_LE(fs::file_size(work / HxParceliaRunRecord::FileName), HxParceliaRunRecord::MaxRecordBytes);

    RecordingParceliaBlock second("Model");
    setUp(second);
    MessageCapture messages;
    second.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(1u, RecordedRuns(work).size());
    // The told lines: the step's word, the first lines, the count of those left out, the last lines.
    const std::string source = ModelBlockTest::FakeProgram().filename().string() + " (last run): ";
    const auto line = [&](std::size_t k)
    {
        return source + text + " " + std::to_string(k);
    };
    const std::vector<std::string>& told = messages.lines;
    ASSERT_LE(2u, told.size());
    EXPECT_EQ("Model: the inputs are those of the last run: its maps are kept", told[0]);
    std::size_t first = 0;
    while (first + 1 < told.size() && told[first + 1] == line(first + 1))
        ++first;
    const std::size_t last = told.size() - first - 2;
    ASSERT_LT(first + last, 1000u) << "the record holds every line the run kept";
    EXPECT_EQ(source + LandweaveSDK::HxKeptLines::LeftOutLine(2000 - first - last), told[first + 1]);
    for (std::size_t k = 0; k < last; ++k)
        EXPECT_TRUE(told[first + 2 + k] == line(2001 - last + k)) << "line " << 2001 - last + k;
    EXPECT_LE(first, last + 1);
    EXPECT_LE(last, first + 1);
}

// The temporary files of writes that a killed run left in the working folder (of the input files,
// the map copies and the record) are removed when a run first works there; nothing else is.
TEST_F(ParceliaBlockTest, LeftoversOfKilledWritesAreRemovedWhenARunFirstWorksInTheFolder)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    const fs::path work = dir.Path() / "work";
    fs::create_directories(work);
    const std::vector<std::string> leftovers{"..parcelia-run.txt.k3f8a0b1.tmp", ".main.1.00000000.tmp",
                                             ".cov_all.0.asc.abcdefgh.tmp", ".cov_all.3.asc.zz99zz99.tmp"};
    const std::vector<std::string> others{".main.1.0000000.tmp", ".notes.txt.abcdefgh.tmp",
                                          "main.1.abcdefgh.tmp"};
    for (const std::vector<std::string>* names : {&leftovers, &others})
        for (const std::string& name : *names)
            WriteTextFile((work / name).string(), "left");
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(work / name)) << name;
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(work / name)) << name;
}

// Counts the events of a kind (`IN_OPEN`, `IN_CREATE`) on a file or in a folder, by anyone, from the
// moment the counter is made; in a folder, those of the names that begin with a prefix.
class EventCounter
{
public:
    EventCounter(const fs::path& path, std::uint32_t mask, std::string prefix = std::string())
        : m_Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_Mask(mask), m_Prefix(std::move(prefix))
    {
        EXPECT_GE(m_Fd, 0);
        EXPECT_GE(::inotify_add_watch(m_Fd, path.c_str(), mask), 0) << path;
    }
    ~EventCounter() { ::close(m_Fd); }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;

    /// The events since the last call.
    int Events()
    {
        int events = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_Fd, buffer, sizeof buffer)) > 0;)
        {
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? std::string(event->name) : std::string();
                events += (event->mask & m_Mask) != 0 && name.compare(0, m_Prefix.size(), m_Prefix) == 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return events;
    }

private:
    int m_Fd;
    std::uint32_t m_Mask;
    std::string m_Prefix;
};

// A map that is no ASCII grid is converted once while it stays as it was, also when every step of
// the run gets a folder of its own: the steps after the first take the grid converted then, without
// opening the map again.
TEST_F(ParceliaBlockTest, AMapIsConvertedOnceInARunWhoseStepsHaveFoldersOfTheirOwn)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    const fs::path tiff = dir.Path() / "regions.tif";
    ASSERT_TRUE(LandweaveLib::MapData::CopyRasterMap(HxFileName(dir.File("regions.asc")), HxFileName(tiff)));
    ValueOf<HxFileName>(block, "RegionMap") = HxFileName(tiff);
    // The map's times lie before the run's readings, a day after them, on any file system.
    const LandweaveLib::IO::HxFileMoment later{LandweaveLib::IO::HxFileMoment::Now().seconds + 24 * 60 * 60,
                                               0};
    block.SetFileClock([later] { return later; });
    int second = 0;
    block.SetClock([&]
                   { return time_from_string("2031-12-24 18:00:00") + boost::posix_time::seconds(second); });
    auto folder = [&](int s)
    {
        return dir.Path() / "work" / ("2031-12-24_18-00-0" + std::to_string(s));
    };
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    const std::string grid = LandweaveTest::ReadTextFile((folder(0) / "region.asc").string());
    ASSERT_EQ("ncols", grid.substr(0, 5));

    EventCounter map(tiff, IN_OPEN);
    for (second = 1; second <= 4; ++second)
    {
        SCOPED_TRACE(second);
        block.ComputeTransitoryVariables(ptime());
        EXPECT_EQ(grid, LandweaveTest::ReadTextFile((folder(second) / "region.asc").string()));
    }
    EXPECT_EQ(0, map.Events());
    std::vector<std::string> names;
    for (fs::directory_iterator entry(dir.Path() / "work"), end; entry != end; ++entry)
        names.push_back(entry->path().filename().string());
    EXPECT_EQ(5u, names.size()) << "the step folders and nothing else";
}

// What a killed conversion of a map left in the folder that a run holds (in either working-data
// mode) is gone once the next run writes its first step, also when that step fails; a file or a link
// of such a name is no conversion's and stays.
TEST_F(ParceliaBlockTest, WhatAKilledConversionLeftIsRemovedByTheNextRun)
{
    for (const Mode mode :
         {HxParceliaModelBlock::SingleDirectory, HxParceliaModelBlock::TimeStampedSubdirectory})
    {
        SCOPED_TRACE(mode);
        RecordingParceliaBlock block("Model");
        InitialiseNewProject(block);
        ValueOf<Mode>(block, "WorkingDataMode") = mode;
        const fs::path work = dir.Path() / "work";
        fs::remove_all(work);
        const fs::path left = work / ".map-conversion.k3f8a0b1.tmp";
        fs::create_directories(left / ".map.asc.abcdefgh.tmp");
        WriteTextFile((left / ".map.asc.abcdefgh.tmp" / "map.asc").string(), "ncols 6000\nnrows 6000\n");
        WriteTextFile((work / ".map-conversion.zz99zz99.tmp").string(), "someone's file");
        fs::create_directories(dir.Path() / "elsewhere");
        fs::create_symlink(dir.Path() / "elsewhere", work / ".map-conversion.linklink.tmp");
        ValueOf<HxFileName>(block, "InitialLandSystemMap") = HxFileName(dir.Path() / "missing.asc");
        block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
        block.ComputeTransitoryVariables(ptime());
        EXPECT_THROW(block.ComputeTransitoryVariables(ptime()), HxException);
        EXPECT_FALSE(fs::exists(left));
        EXPECT_TRUE(fs::is_regular_file(work / ".map-conversion.zz99zz99.tmp"));
        EXPECT_TRUE(fs::is_symlink(work / ".map-conversion.linklink.tmp"));
        fs::remove_all(dir.Path() / "elsewhere");
    }
}

// A run that fails leaves no record: its program may have replaced some maps before it failed, so
// the next step runs the program again even when its inputs are back to those of the run before.
TEST_F(ParceliaBlockTest, AFailedRunLeavesNoRecordAndTheNextStepRunsTheProgram)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    const fs::path work = dir.Path() / "work";
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    ASSERT_TRUE(fs::exists(work / HxParceliaRunRecord::FileName));

    DoubleMatrix& demand = ValueOf<DoubleMatrix>(block, "Demand");
    const DoubleMatrix before = demand;
    demand[1][1] = 4.5;
    WriteTextFile((work / "fake_exit.txt").string(), "3");
    EXPECT_THROW(block.ComputeTransitoryVariables(ptime()), HxException);
    EXPECT_FALSE(fs::exists(work / HxParceliaRunRecord::FileName));

    fs::remove(work / "fake_exit.txt");
    demand = before;
    block.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(3u, RecordedRuns(work).size());
    EXPECT_TRUE(fs::exists(work / HxParceliaRunRecord::FileName));
}

// A stop of the run is answered as a run of the program answers it, also by a step that would keep
// the last run's maps: the step gives up and the block stays as it was.
TEST_F(ParceliaBlockTest, AStopRequestEndsAStepThatWouldKeepTheMaps)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    int second = 0;
    block.SetClock([&] { return time_from_string("2031-12-24 18:00:00") + boost::posix_time::seconds(second); });
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    const fs::path work = dir.Path() / "work" / "2031-12-24_18-00-00";
    ASSERT_EQ(1u, RecordedRuns(work).size());
    HxFileName& result = ValueOf<HxFileName>(block, "FinalLandUseMapFilename");
    const HxFileName before = result;
    MessageCapture messages;

    HxSimulationRunState state(HxSimulationRunState::ERunning);
    {
        const HxRunStop::Scope pass(state);
        ASSERT_TRUE(state.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true));
        second = 1;
        EXPECT_THROW(block.ComputeTransitoryVariables(ptime()), HxRunStopped);
    }
    EXPECT_EQ(before, result);
    EXPECT_EQ(HxFileName(work), ValueOf<HxFileName>(block, "CurrentWorkingDirectory"));
    EXPECT_EQ(0u, messages.Kept());
    EXPECT_FALSE(fs::exists(dir.Path() / "work" / "2031-12-24_18-00-01" / "cov_all.5.asc"));

    block.ComputeTransitoryVariables(ptime());
    EXPECT_EQ(0u, messages.Kept());
    EXPECT_EQ(1u, RecordedRuns(work).size());
    EXPECT_TRUE(fs::exists(dir.Path() / "work" / "2031-12-24_18-00-01" / "cov_all.5.asc"));
}

TEST(HxParceliaModelBlock, ScratchCopiesReplaceFilesAsDataFileCopiesDo)
{
    // The maps of the working folder are copied as the framework's data-file copies are, only
    // without waiting for the disk.
    TempDir dir;
    WriteTextFile(dir.File("source.asc"), "new content");
    WriteTextFile(dir.File("target.asc"), "old content, somewhat longer");
    HxParceliaModelBlock::CopyScratchFile(dir.File("source.asc"), dir.File("target.asc"));
    EXPECT_EQ("new content", LandweaveTest::ReadTextFile(dir.File("target.asc")));
    HxParceliaModelBlock::CopyScratchFile(dir.File("source.asc"), dir.Path() / "a" / "b" / "copy.asc");
    EXPECT_EQ("new content", LandweaveTest::ReadTextFile((dir.Path() / "a" / "b" / "copy.asc").string()));
    HxParceliaModelBlock::CopyScratchFile(dir.File("source.asc"), dir.Path() / "a" / ".." / "source.asc");
    EXPECT_EQ("new content", LandweaveTest::ReadTextFile(dir.File("source.asc")));

    WriteTextFile((dir.Path() / "results" / "map.asc").string(), "a result");
    WriteTextFile(dir.File("blocker"), "a file where a folder should be");
    const struct
    {
        fs::path source;
        fs::path destination;
    } failures[] = {{dir.Path() / "missing.asc", dir.Path() / "copy.asc"},
                    {dir.Path() / "source.asc", dir.Path() / "results"},
                    {dir.Path() / "source.asc", dir.Path() / "blocker" / "copy.asc"},
                    {dir.Path() / "results", dir.Path() / "copy.asc"}};
    for (const auto& c : failures)
    {
        try
        {
            HxParceliaModelBlock::CopyScratchFile(c.source, c.destination);
            ADD_FAILURE() << c.source << " was copied to " << c.destination;
        }
        catch (const HxLandweaveLibException& error)
        {
            EXPECT_EQ(6, error.m_Code);
            // The text goes on with what could not be done and the system's reason.
            const std::string expected = "Failed copying " + c.source.string() + " to " + c.destination.string() + ": ";
            EXPECT_EQ(expected, std::string(error.what()).substr(0, expected.size()));
            EXPECT_GT(std::string(error.what()).size(), expected.size() + 2) << error.what();
        }
    }
    EXPECT_EQ("a result", LandweaveTest::ReadTextFile((dir.Path() / "results" / "map.asc").string()));
    EXPECT_EQ("a file where a folder should be", LandweaveTest::ReadTextFile(dir.File("blocker")));
    EXPECT_FALSE(fs::exists(dir.Path() / "copy.asc"));
}

// A record of the last run that cannot be read makes the next step run the program again, and the
// user is told why in one line, through the channel the block's other lines take; the steps after
// it keep the maps of that run without a word.
TEST_F(ParceliaBlockTest, ARecordThatCannotBeReadIsToldInOneLineAndItsMapsAreMadeAgain)
{
    const fs::path work = dir.Path() / "work";
    const fs::path record = work / HxParceliaRunRecord::FileName;
    const struct
    {
        const char* what;
        std::function<std::string(const std::string&)> damage;
        std::string why;
    } cases[] = {
        {"past its bound",
         [](const std::string& text)
         { return text + "message " + std::string(HxParceliaRunRecord::MaxRecordBytes, 'x') + "\n"; },
         "it is longer than the 4194304 bytes a record may hold"},
        {"without its last line end", [](const std::string& text) { return text.substr(0, text.size() - 1); },
         "its last line has no line end"},
        {"of the earlier layout",
         [](const std::string& text)
         { return "Parcelia run record 1" + text.substr(21, text.find("message ") - 21); },
         "it is a record of another layout ('Parcelia run record 1')"},
    };
    const auto newBlock = [&](RecordingParceliaBlock& block)
    {
        InitialiseNewProject(block);
        ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
        block.extraArguments = {"--stdout-line=Year 2011 (1 of 5): demand met."};
        block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        {
            RecordingParceliaBlock first("Model");
            newBlock(first);
            first.ComputeTransitoryVariables(ptime());
            first.ComputeTransitoryVariables(ptime());
        }
        ASSERT_EQ(1u, RecordedRuns(work).size());
        WriteTextFile(record.string(), c.damage(LandweaveTest::ReadTextFile(record.string())));

        MessageCapture messages;
        RecordingParceliaBlock block("Model");
        newBlock(block);
        for (int step = 0; step < 4; ++step)
            block.ComputeTransitoryVariables(ptime());
        EXPECT_EQ(2u, RecordedRuns(work).size());
        const std::string told = "Model: the record of the last run '" + record.string() +
                                 "' cannot be read: " + c.why + "; its maps are not kept";
        EXPECT_EQ(1, std::count(messages.lines.begin(), messages.lines.end(), told));
        EXPECT_EQ(0u, messages.Kept());
        EXPECT_EQ(1, std::count_if(messages.lines.begin(), messages.lines.end(),
                                   [](const std::string& line)
                                   { return line.find("cannot be read") != std::string::npos; }))
            << "one line, once";
        EXPECT_TRUE(HxParceliaRunRecord::Read(work));
    }
}

// When the program refuses a map that it names by its copy in the working folder, the failure also
// names the map as the user knows it: the file they gave, the layer and the layer's page, one line
// for each copy the program's lines name; the program's own lines stay as they are.
TEST_F(ParceliaBlockTest, AMapThatTheProgramRefusesIsNamedByItsLayerItsPageAndItsFile)
{
    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
    const std::string elevation = dir.File("elevation.asc");
    const std::string wetlands = dir.File("wet lands.asc");
    WriteTextFile(elevation, "ncols 100\xe9\nnrows 100\n");
    WriteTextFile(wetlands, LandweaveTest::ReadTextFile(dir.File("regions.asc")));
    HxSuitabilityLayer layer;
    layer.Filename = HxFileName(elevation);
    layer.Name = "Elevation";
    ValueOf<std::vector<HxSuitabilityLayer>>(block, "SuitabilityLayers") = {layer};
    HxExclusionLayer exclusion;
    exclusion.Filename = HxFileName(wetlands);
    exclusion.Name = "Wetlands";
    ValueOf<std::vector<HxExclusionLayer>>(block, "ExclusionLayers") = {exclusion};
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    block.ComputeTransitoryVariables(ptime());

    const std::string suitability =
        "sc1gr0.fil.asc is the copy of " + elevation +
        ", the map of the suitability layer \"Elevation\" (page \"Suitability layers\").";
    const std::string initial = "cov_all.0.asc is the copy of " + dir.File("landsystems.asc") +
                                ", the initial land use map (page \"Land use maps\").";
    const struct
    {
        int selected;
        std::string said;
        std::string shown;
        std::vector<std::string> named;
    } cases[] = {
        {-1,
         "sc1gr0.fil.asc: the header line 'ncols 100\xe9' needs a whole number above 0.",
         "sc1gr0.fil.asc: the header line 'ncols 100\\xe9' needs a whole number above 0.",
         {suitability}},
        {-1,
         "sc1gr0.fil.asc has 100 rows and 100 columns, but cov_all.0.asc has 3 rows and 4 columns.",
         "sc1gr0.fil.asc has 100 rows and 100 columns, but cov_all.0.asc has 3 rows and 4 columns.",
         {suitability, initial}},
        {-1,
         "Input file 'region.asc' is missing.",
         "Input file 'region.asc' is missing.",
         {"region.asc is the copy of " + dir.File("regions.asc") +
          ", the normal region map (page \"Exclusion layers\")."}},
        {0,
         "wet lands.asc line 2: 'x' is not a number.",
         "wet lands.asc line 2: 'x' is not a number.",
         {"wet lands.asc is the copy of " + wetlands +
          ", the map of the exclusion layer \"Wetlands\" (page \"Exclusion layers\")."}},
        // Files that are no copies of maps, and names within longer names.
        {-1,
         "Cannot write 'cov_all.1.asc': No space left on device.",
         "Cannot write 'cov_all.1.asc': No space left on device.",
         {}},
        {-1,
         "main.1 line 3: 'N_REGIONS' needs a whole number.",
         "main.1 line 3: 'N_REGIONS' needs a whole number.",
         {}},
        {-1,
         "old_sc1gr0.fil.asc: cov_all.0.asc.bak is no map.",
         "old_sc1gr0.fil.asc: cov_all.0.asc.bak is no map.",
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.said);
        ValueOf<int>(block, "SelectedExclusionLayer") = c.selected;
        block.extraArguments = {"--stderr=" + c.said + "\n", "--exit=3"};
        try
        {
            block.ComputeTransitoryVariables(ptime());
            ADD_FAILURE() << "the program's failure was not raised";
        }
        catch (const HxException& error)
        {
            const std::string message = error.what();
            std::string named;
            for (const std::string& line : c.named)
                named += "\n" + line;
            const std::string end = c.shown + named;
            ASSERT_GE(message.size(), end.size()) << message;
            EXPECT_EQ(end, message.substr(message.size() - end.size())) << message;
            EXPECT_EQ(1000, error.m_Code);
        }
    }
}

// A map that is no ASCII grid is converted once, not again in every new process: the record of the
// run names the map each input was converted from, and a later process that finds the map and the
// input as they were converts nothing. A changed map, a kept grid that was damaged or removed, and a
// record of an earlier build that names no conversion convert once more.
TEST_F(ParceliaBlockTest, ANewProcessConvertsNothingWhileTheMapAndItsGridStayAsTheyWere)
{
    const fs::path work = dir.Path() / "work";
    const fs::path tiff = dir.Path() / "regions.tif";
    const fs::path record = work / HxParceliaRunRecord::FileName;
    fs::create_directories(work);
    // A process's run of three steps: the conversions it made.
    const auto run = [&]
    {
        RecordingParceliaBlock block("Model");
        InitialiseNewProject(block);
        ValueOf<Mode>(block, "WorkingDataMode") = HxParceliaModelBlock::SingleDirectory;
        ValueOf<HxFileName>(block, "RegionMap") = HxFileName(tiff);
        block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
        // Each conversion makes a folder of its own in the work folder.
        EventCounter conversions(work, IN_CREATE, ".map-conversion.");
        for (int step = 0; step < 3; ++step)
            block.ComputeTransitoryVariables(ptime());
        return conversions.Events();
    };
    {
        RecordingParceliaBlock block("Model");
        InitialiseNewProject(block);
    }
    ASSERT_TRUE(LandweaveLib::MapData::CopyRasterMap(HxFileName(dir.File("regions.asc")), HxFileName(tiff)));

    EXPECT_EQ(1, run());
    const std::string grid = LandweaveTest::ReadTextFile((work / "region.asc").string());
    ASSERT_EQ("ncols", grid.substr(0, 5));
    EXPECT_NE(std::string::npos,
              LandweaveTest::ReadTextFile(record.string()).find(" " + tiff.string() + "\n"));
    EXPECT_EQ(0, run());
    EXPECT_EQ(1u, RecordedRuns(work).size());

    // A record written before records named conversions: the maps are kept, the map converted once
    // more, and the record learns the conversion.
    std::string text = LandweaveTest::ReadTextFile(record.string());
    const std::size_t converted = text.find("\nconverted ");
    ASSERT_NE(std::string::npos, converted);
    text.erase(converted + 1, text.find('\n', converted + 1) - converted);
    WriteTextFile(record.string(), text);
    EXPECT_EQ(1, run());
    EXPECT_EQ(0, run());
    EXPECT_EQ(1u, RecordedRuns(work).size());

    // The kept grid damaged, then removed: converted again, and the maps kept.
    WriteTextFile((work / "region.asc").string(), grid + "\n");
    EXPECT_EQ(1, run());
    EXPECT_EQ(grid, LandweaveTest::ReadTextFile((work / "region.asc").string()));
    fs::remove(work / "region.asc");
    EXPECT_EQ(1, run());
    EXPECT_EQ(grid, LandweaveTest::ReadTextFile((work / "region.asc").string()));
    EXPECT_EQ(1u, RecordedRuns(work).size());

    // Another map at the same name: converted, and the program runs.
    WriteTextFile(dir.File("other.asc"), "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n"
                                         "1 1 1 1\n1 1 1 1\n1 1 1 1\n");
    fs::remove(tiff);
    ASSERT_TRUE(LandweaveLib::MapData::CopyRasterMap(HxFileName(dir.File("other.asc")), HxFileName(tiff)));
    EXPECT_EQ(1, run());
    EXPECT_NE(grid, LandweaveTest::ReadTextFile((work / "region.asc").string()));
    EXPECT_EQ(2u, RecordedRuns(work).size());
    EXPECT_EQ(0, run());
}

// In the time-stamped mode the folder of a step is not worked in again once the step has ended:
// what a killed run left in such a folder (the program's half-written maps, the block's files) is
// removed at the next action, from every ended step's folder. Never a file of another name, a link
// or a folder of such a name, a folder that is not named as a step's (nor a link named so), and
// never the folder a block of this process may work in still.
TEST_F(ParceliaBlockTest, TheNextActionClearsTheFoldersOfEndedStepsOfWhatKilledWritesLeft)
{
    const fs::path work = dir.Path() / "work";
    const fs::path ended = work / "2031-12-24_17-00-00";
    const std::vector<fs::path> leftovers{ended / ".cov_all.7.asc.abcdefgh.tmp",
                                          ended / ".sc1gr3.fil.asc.k3f8a0b1.tmp",
                                          ended / ".arearestr0.fil.asc.k3f8a0b1.tmp",
                                          ended / "..parcelia-run.txt.zz99zz99.tmp",
                                          ended / ".main.1.00000000.tmp",
                                          ended / ".wet lands.asc.abcdefgh.tmp",
                                          work / "2031-12-24_17-00-00_2" / ".cov_all.1.asc.abcdefgh.tmp"};
    const std::vector<fs::path> others{ended / ".notes.txt.abcdefgh.tmp",
                                       ended / ".cov_all.x.asc.abcdefgh.tmp",
                                       ended / ".cov_all.1.asc.abcdefg.tmp",
                                       ended / "cov_all.1.asc",
                                       work / "2031-12-24_17-00-00_1" / ".cov_all.1.asc.abcdefgh.tmp",
                                       work / "2031-12-24_17-00-0" / ".cov_all.1.asc.abcdefgh.tmp",
                                       work / "notes" / ".cov_all.1.asc.abcdefgh.tmp",
                                       dir.Path() / "elsewhere" / ".cov_all.1.asc.abcdefgh.tmp"};
    for (const std::vector<fs::path>* files : {&leftovers, &others})
        for (const fs::path& file : *files)
            WriteTextFile(file.string(), "left");
    fs::create_symlink(dir.Path() / "elsewhere", work / "2031-12-24_16-00-00");
    fs::create_symlink(dir.Path() / "elsewhere" / ".cov_all.1.asc.abcdefgh.tmp",
                       ended / ".cov_all.2.asc.abcdefgh.tmp");
    fs::create_directories(ended / ".cov_all.3.asc.abcdefgh.tmp");
    const auto stays = [&]
    {
        for (const fs::path& file : others)
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
        EXPECT_TRUE(fs::is_symlink(ended / ".cov_all.2.asc.abcdefgh.tmp"));
        EXPECT_TRUE(fs::is_directory(ended / ".cov_all.3.asc.abcdefgh.tmp"));
    };

    // Another block of this process works in a step's folder of its own in the same work folder.
    auto other = std::make_unique<RecordingParceliaBlock>("Other");
    InitialiseNewProject(*other);
    other->SetClock([] { return time_from_string("2031-12-24 19:00:00"); });
    other->PostOnRead(time_from_string("2010-01-01 00:00:00"));
    const fs::path live = work / "2031-12-24_19-00-00" / ".cov_all.1.asc.abcdefgh.tmp";
    WriteTextFile(live.string(), "being written");

    RecordingParceliaBlock block("Model");
    InitialiseNewProject(block);
    HxExclusionLayer wetlands;
    wetlands.Filename = HxFileName(dir.Path() / "wet lands.asc");
    ValueOf<std::vector<HxExclusionLayer>>(block, "ExclusionLayers") = {wetlands};
    int second = 0;
    block.SetClock([&]
                   { return time_from_string("2031-12-24 18:00:00") + boost::posix_time::seconds(second); });
    auto folder = [&](int s)
    {
        return work / ("2031-12-24_18-00-0" + std::to_string(s));
    };
    LandweaveSDK::HxCallback::BeginAction();
    block.PostOnRead(time_from_string("2010-01-01 00:00:00"));
    block.ComputeTransitoryVariables(ptime());
    block.ComputeTransitoryVariables(ptime());
    ASSERT_EQ(1u, RecordedRuns(folder(0)).size());
    for (const fs::path& file : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    stays();
    EXPECT_TRUE(fs::exists(live));

    // What is left in the block's own step folder goes once that step has ended, at the next action.
    const fs::path own = folder(0) / ".cov_all.2.asc.abcdefgh.tmp";
    WriteTextFile(own.string(), "killed");
    second = 1;
    block.ComputeTransitoryVariables(ptime());
    EXPECT_TRUE(fs::exists(own));
    LandweaveSDK::HxCallback::BeginAction();
    second = 2;
    block.ComputeTransitoryVariables(ptime());
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(live));

    // The other block gone, its folder has ended too.
    other.reset();
    LandweaveSDK::HxCallback::BeginAction();
    second = 3;
    block.ComputeTransitoryVariables(ptime());
    EXPECT_FALSE(fs::exists(live));
    stays();
    EXPECT_TRUE(fs::exists(folder(3) / "cov_all.5.asc"));

    // Also an action whose step fails clears them.
    const fs::path killed = folder(3) / ".cov_all.4.asc.abcdefgh.tmp";
    WriteTextFile(killed.string(), "killed");
    ValueOf<HxFileName>(block, "InitialLandSystemMap") = HxFileName(dir.Path() / "missing.asc");
    LandweaveSDK::HxCallback::BeginAction();
    second = 4;
    EXPECT_THROW(block.ComputeTransitoryVariables(ptime()), HxException);
    EXPECT_FALSE(fs::exists(killed));
}

} // namespace HxParceliaModelBlockTests
