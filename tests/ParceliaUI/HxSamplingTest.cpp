/*
 * Drives the sampling page's logic with no window on screen: small generated maps, scripted
 * message boxes and workers that run at once on the test's thread. A test ticks layers, calls a
 * page action, then compares the shared sample, the box texts and the settings the worker was
 * given. The page fills a sample that the fixture owns, so a test can also write it directly to
 * check saving alone. Layer changes arrive as posted messages, which the test hands back to the
 * page.
 */
#include "HxSampling.h"
#include "AnalysisTestSupport.h"
#include "HxCalculateCorrelationMatrix.h"
#include "HxGridsift.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include "LandweaveLib/HxSupportedDrivers.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <sstream>

namespace HxSamplingTests
{

using LandweaveLib::File::HxFileName;
using Parcelia::HxMapSample;
using Parcelia::HxSampleControls;
using Parcelia::HxSampling;
using Parcelia::HxSuitabilityLayer;
using ParceliaUITest::PostedMessages;

namespace
{

/// A window that keeps the messages posted to it, to be handed on by the test.
class KeptMessages : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage message) override { messages.push_back(std::move(message)); }
    std::vector<LandweaveLib::HxWindowMessage> messages;
};

/// A project with the regression ports over a land-use map of three classes and two layers, and the
/// page's logic bound to it; workers run at once on the test's thread.
struct Page
{
    // The order matters: the block is added before its port is looked up, the layers are set
    // before the page is bound, and the change counter is connected last so that it leaves out
    // this set-up.
    Page()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        const std::string landUse = folder.File("land_use.asc");
        LandweaveTest::WriteTextFile(landUse, ParceliaUITest::AsciiGrid(20, 15,
                                                                        [](uint32_t r, uint32_t c)
                                                                        { return double((r + 2 * c) % 3); }));
        for (int k = 0; k < 2; ++k)
        {
            HxSuitabilityLayer layer;
            layer.Name = k == 0 ? "Slope" : "Distance to roads";
            layer.Filename = HxFileName(folder.File("layer" + std::to_string(k) + ".asc"));
            LandweaveTest::WriteTextFile(
                layer.Filename.GetNative(),
                ParceliaUITest::AsciiGrid(
                    20, 15, [k](uint32_t r, uint32_t c) { return std::sin(r * 0.3 + k) * (c + 1); }));
            layers.push_back(layer);
        }
        block = new ParceliaUITest::SamplingBlock(HxFileName(landUse));
        controller.AddModelBlock(*block);
        LayersPort().SetValue(layers);
        sampling.Bind(&controller);
        sampling.m_LayersChanged.connect([this] { ++layersChanged; });
    }

    // The result of the cast is used unchecked, so the controller must already hold a port of this
    // name and value type.
    HxParamInterfacePort<std::vector<HxSuitabilityLayer>>& LayersPort()
    {
        return *dynamic_cast<HxParamInterfacePort<std::vector<HxSuitabilityLayer>>*>(
            controller.FindInterfacePort("SuitabilityLayers", "Parcelia"));
    }

    // Takes the place of the working box: notes the message, runs the worker to its end, then
    // answers with finishes. The answer says nothing of the run itself: when finishes is false the
    // worker has still run, which lets a test check that the page leaves the sample alone.
    bool RunWorker(CThreadT<1>& worker, const std::string& message)
    {
        messages.push_back(message);
        if (auto* sampler = dynamic_cast<Parcelia::HxGridsift*>(&worker))
        {
            sampler->Run();
            lastSampler = *sampler;
        }
        else if (auto* correlation = dynamic_cast<Parcelia::HxCalculateCorrelationMatrix*>(&worker))
        {
            correlation->m_Seed = []
            {
                return 3u;
            };
            correlation->Run();
        }
        return finishes;
    }

    LandweaveTest::TempDir folder;
    std::vector<HxSuitabilityLayer> layers;
    HxModelController controller;
    ParceliaUITest::SamplingBlock* block = nullptr;
    KeptMessages window;
    HxMapSample sample;
    std::vector<std::string> messages;
    bool finishes = true;
    struct SamplerSettings
    {
        SamplerSettings& operator=(const Parcelia::HxGridsift& sampler)
        {
            fraction = sampler.m_Fraction;
            distance = sampler.m_MinimumDistance;
            excludeNoData = sampler.m_ExcludeNoData;
            common = sampler.m_CommonSample;
            files = sampler.m_MapFiles;
            return *this;
        }
        // Fractions and distances start at 0, so -1 shows that no sampler has run yet.
        double fraction = -1;
        int distance = -1;
        bool excludeNoData = false;
        bool common = false;
        std::vector<std::string> files;
    } lastSampler;
    int layersChanged = 0;
    // Must stay the last member: it is given window and sample, and its worker function writes to
    // messages and lastSampler. Members are built in declaration order and destroyed in reverse,
    // so all of these exist before it and outlive it.
    HxSampling sampling{window, sample,
                        [this](CThreadT<1>& worker, const std::string& message)
                        {
                            return RunWorker(worker, message);
                        }};
};

std::vector<std::string> Texts(const LandweaveTest::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes)
        texts.push_back(box.text);
    return texts;
}

} // namespace

TEST(HxSamplingTest, TakeSampleNeedsAChosenLayerAndHandsTheSettingsToTheSampler)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    EXPECT_EQ(page.sampling.GetStatusText(), "No sample taken yet");
    EXPECT_EQ(page.sampling.GetStatusColour(), 0xFF8080u);

    // In order: percentage, minimum distance, exclude no-data, balanced. The sampler gets the
    // first as a fraction and the last inverted, so 30 becomes 0.3 and an unbalanced sample
    // becomes a common one.
    const HxSampleControls controls{30, 1, true, false};
    EXPECT_FALSE(page.sampling.TakeSample(controls));
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Select at least one suitability map."});
    EXPECT_TRUE(page.messages.empty());

    // Only the second layer: the land-use map, then that layer.
    page.sampling.SetLayerChecked(1, true);
    EXPECT_FALSE(page.sampling.IsLayerChecked(0));
    EXPECT_TRUE(page.sampling.IsLayerChecked(1));
    EXPECT_TRUE(page.sampling.TakeSample(controls));
    EXPECT_EQ(page.messages, std::vector<std::string>{"Taking samples..."});
    // Compared exactly: 30 / 100.0 rounds to the same double as the literal 0.3, while a route
    // such as 3 * 0.1 misses it by the last bit.
    EXPECT_EQ(page.lastSampler.fraction, 0.3);
    EXPECT_EQ(page.lastSampler.distance, 1);
    EXPECT_TRUE(page.lastSampler.excludeNoData);
    EXPECT_TRUE(page.lastSampler.common);
    EXPECT_EQ(page.lastSampler.files, (std::vector<std::string>{page.folder.File("land_use.asc"),
                                                                page.layers[1].Filename.GetNative()}));
    // One table per land-use class (0, 1 and 2), each with two columns: the class and the one
    // checked layer. A common sample gives the classes the same table, so the first equals the
    // third.
    ASSERT_EQ(page.sample.size(), 3u);
    EXPECT_EQ(page.sample[0].size(), 2u);
    EXPECT_EQ(page.sample[0], page.sample[2]);
    EXPECT_EQ(page.sampling.GetStatusText(), "Sample OK");
    EXPECT_EQ(page.sampling.GetStatusColour(), 0x4CD84Cu);

    // Balanced: a table per class. A box that did not finish keeps the sample.
    EXPECT_TRUE(page.sampling.TakeSample({30, 0, false, true}));
    EXPECT_FALSE(page.lastSampler.common);
    EXPECT_FALSE(page.lastSampler.excludeNoData);
    EXPECT_NE(page.sample[0], page.sample[2]);
    const HxMapSample kept = page.sample;
    // The worker still runs, now for a common sample, while the kept one is balanced; had the page
    // taken the new result over, the comparison below would show it.
    page.finishes = false;
    EXPECT_FALSE(page.sampling.TakeSample(controls));
    EXPECT_EQ(page.sample, kept);
}

TEST(HxSamplingTest, SettingsOutsideTheirRangeAreRefused)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    // With a layer checked, the refusals below can only come from the numbers.
    page.sampling.SetLayerChecked(0, true);
    EXPECT_FALSE(page.sampling.SetPctObservations(101));
    EXPECT_FALSE(page.sampling.SetPctObservations(-1));
    EXPECT_FALSE(page.sampling.SetSampleDistance(-1));
    EXPECT_FALSE(page.sampling.TakeSample({150, 0, true, true}));
    EXPECT_FALSE(page.sampling.TakeSample({30, -2, true, true}));
    // Five refused calls give five boxes, in call order. 2147483647 is the largest 32-bit signed
    // int, so only negative distances are out of range.
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{"Please enter an integer between 0 and 100.",
                                                      "Please enter an integer between 0 and 100.",
                                                      "Please enter an integer between 0 and 2147483647.",
                                                      "Please enter an integer between 0 and 100.",
                                                      "Please enter an integer between 0 and 2147483647."}));
    EXPECT_EQ(page.sampling.GetSettings()->PctObservations, 30);
    EXPECT_EQ(page.sampling.GetSettings()->SampleDistance, 0);
    EXPECT_TRUE(page.messages.empty());

    EXPECT_TRUE(page.sampling.SetPctObservations(100));
    EXPECT_TRUE(page.sampling.SetSampleDistance(4));
    page.sampling.SetExcludeNoData(false);
    page.sampling.SetBalancedSample(false);
    const auto settings = page.sampling.GetSettings();
    EXPECT_EQ(settings->PctObservations, 100);
    EXPECT_EQ(settings->SampleDistance, 4);
    EXPECT_FALSE(settings->ExcludeNoData);
    EXPECT_FALSE(settings->BalancedSample);
    // The project has two layers but the list holds one flag, since only layer 0 was set. Code
    // that reads the list must not index it by the number of layers.
    EXPECT_EQ(settings->SuitabilityMaps, std::vector<bool>{true});
}

TEST(HxSamplingTest, SaveSampleWritesOneCsvFilePerClass)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    EXPECT_FALSE(page.sampling.SaveSample());
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"No sample taken yet."});
    EXPECT_TRUE(boxes.filePrompts.empty());

    // Each table is a list of columns, classes first, so {{1, 1}, {0.1, -2.5}} stands for the rows
    // 1,0.1 and 1,-2.5.
    page.sample = {{{1, 1}, {0.1, -2.5}}, {{2}, {1e-300}}, {{3, 3, 3}, {1.0 / 3, 12345678.9, 0}}};
    const std::string target = page.folder.File("out/s.csv");
    boost::filesystem::create_directories(page.folder.Path() / "out");
    // The old text is longer than the new, 14 characters against 9, so a file that was overwritten
    // without being cut short would show its tail below.
    LandweaveTest::WriteTextFile(page.folder.File("out/s_1.csv"), "old contents\r\n");
    boxes.ChooseFile(target);
    EXPECT_TRUE(page.sampling.SaveSample());
    ASSERT_EQ(boxes.filePrompts.size(), 1u);
    EXPECT_FALSE(boxes.filePrompts[0].open);
    EXPECT_EQ(boxes.filePrompts[0].title, "Save sample");
    // Without a project's folder the prompt starts beside the land-use map.
    EXPECT_EQ(boxes.filePrompts[0].initialName, page.folder.File("map_samples.csv"));
    EXPECT_EQ(boxes.filePrompts[0].filter, "Comma Separated Values (*.csv)|*.csv||");
    EXPECT_EQ(boxes.filePrompts[0].defaultExtension, "csv");
    // The chosen name s.csv is only a pattern: the table's index goes in before the extension.
    // These values are written with the fewest digits that read back as the same double, so 0.1
    // stays 0.1 while a third needs sixteen digits.
    EXPECT_EQ(LandweaveTest::ReadTextFile(page.folder.File("out/s_0.csv")), "1,0.1\n1,-2.5\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(page.folder.File("out/s_1.csv")), "2,1e-300\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(page.folder.File("out/s_2.csv")),
              "3,0.3333333333333333\n3,12345678.9\n3,0\n");
    EXPECT_FALSE(boost::filesystem::exists(page.folder.Path() / "out" / "s.csv"));
    // Nothing but the three files is left behind.
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(page.folder.Path() / "out"),
                            boost::filesystem::directory_iterator()),
              3);

    // A cancelled prompt writes nothing; the prompt starts in the project's folder.
    page.sampling.m_ProjectFolder = []
    {
        return std::string("/projects/valley");
    };
    boxes.CancelFile();
    // This sample would change s_0.csv if it were written, so the unchanged file below proves that
    // the cancel was heeded.
    page.sample = {{{9}, {9}}};
    EXPECT_FALSE(page.sampling.SaveSample());
    EXPECT_EQ(boxes.filePrompts.back().initialName, "/projects/valley/map_samples.csv");
    EXPECT_EQ(LandweaveTest::ReadTextFile(page.folder.File("out/s_0.csv")), "1,0.1\n1,-2.5\n");
    EXPECT_TRUE(boxes.boxes.size() == 1u);
}

// Files that cannot be written are named, with the reason, in one message; each keeps what it held
// and the other files are written all the same.
TEST(HxSamplingTest, SaveSampleNamesTheFilesThatCannotBeWritten)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    page.sample = {{{1}, {0.5}}, {{2}, {0.25}}, {{3}, {0.125}}};
    LandweaveTest::WriteTextFile(page.folder.File("s_1.csv"), "kept\n");
    // Takes write permission away from everyone. Root bypasses such mode bits, so the refusal
    // expected below supposes an ordinary user.
    chmod(page.folder.File("s_1.csv").c_str(), 0444);
    boost::filesystem::create_directory(page.folder.Path() / "s_2.csv");
    boxes.ChooseFile(page.folder.File("s.csv"));
    EXPECT_FALSE(page.sampling.SaveSample());
    EXPECT_EQ(Texts(boxes),
              std::vector<std::string>{"The sample file \"" + page.folder.File("s_1.csv") +
                                       "\" cannot be written: Permission denied.\n"
                                       "The sample file \"" +
                                       page.folder.File("s_2.csv") +
                                       "\" was not written: something other than a file has that name."});
    EXPECT_EQ(LandweaveTest::ReadTextFile(page.folder.File("s_0.csv")), "1,0.5\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(page.folder.File("s_1.csv")), "kept\n");

    // A folder that is not there: every file is named once.
    boxes.boxes.clear();
    boxes.ChooseFile(page.folder.File("missing/s.csv"));
    EXPECT_FALSE(page.sampling.SaveSample());
    // The boxes were cleared before this save, so a count of one means that the three failures
    // share a single message.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(boxes.boxes[0].text.find("The sample file \"" +
                                           page.folder.File("missing/s_" + std::to_string(k) + ".csv") +
                                           "\" cannot be written: No such file or directory."),
                  std::string::npos)
            << boxes.boxes[0].text;
}

// A sample of maps of single precision reals is written as the maps hold their cells.
TEST(HxSamplingTest, SavedValuesReadBackAsTheirMapsHoldThem)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    // One checked layer gives two columns, so a saved line has a single comma and can be split
    // there.
    page.sampling.SetLayerChecked(0, true);
    HxSampleControls controls;
    controls.pctObservations = 50;
    controls.excludeNoData = true;
    ASSERT_TRUE(page.sampling.TakeSample(controls));
    ASSERT_FALSE(page.sample.empty());
    boxes.ChooseFile(page.folder.File("s.csv"));
    ASSERT_TRUE(page.sampling.SaveSample());
    const auto& set = page.sample[0];
    std::istringstream lines(LandweaveTest::ReadTextFile(page.folder.File("s_0.csv")));
    std::string line;
    for (std::size_t r = 0; std::getline(lines, line); ++r)
    {
        ASSERT_LT(r, set[1].size());
        const std::string field = line.substr(line.find(',') + 1);
        char shortest[32];
        // The cast picks the to_chars overload for single precision. A cell of 0.1f widened to
        // double would need the digits 0.10000000149011612, but as a float it is just 0.1, and
        // that is what the file must hold. No terminator is written, so the string is built up to
        // end.ptr.
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, static_cast<float>(set[1][r]));
        EXPECT_EQ(field, std::string(shortest, end.ptr)) << r;
        EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(static_cast<int>(set[0][r]))) << r;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(HxSamplingTest, NewLayerAddsAnUncheckedFlagAndTheCorrelationsShowOnAndBelowTheDiagonal)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    page.sampling.SetLayerChecked(0, true);
    page.sampling.SetLayerChecked(1, true);
    EXPECT_TRUE(page.sampling.UpdateCorrelationMatrix());
    EXPECT_EQ(page.messages, std::vector<std::string>{"Calculating correlation matrix..."});
    ASSERT_EQ(page.sampling.GetCorrelations().size(), 2u);
    const double r = page.sampling.GetCorrelations()[1][0];
    // The row comes first. The diagonal gives 1 and a place below it the square of the stored
    // correlation, so -0.5 would give 0.25. Above the diagonal, and for row 2 of this 2 by 2
    // matrix, the answer is nullopt and not 0, which would read as no correlation.
    EXPECT_EQ(page.sampling.SquaredCorrelation(0, 0), 1.0);
    EXPECT_EQ(page.sampling.SquaredCorrelation(1, 0), r * r);
    EXPECT_EQ(page.sampling.SquaredCorrelation(0, 1), std::nullopt);
    EXPECT_EQ(page.sampling.SquaredCorrelation(2, 0), std::nullopt);

    // The layers' change comes as a message of the page's window.
    page.window.messages.clear();
    std::vector<HxSuitabilityLayer> more = page.layers;
    // A second copy of a checked layer still starts unchecked: flags go by position, not by file.
    more.push_back(page.layers[0]);
    page.LayersPort().SetValue(more);
    ASSERT_EQ(page.window.messages.size(), 1u);
    EXPECT_TRUE(page.sampling.HandleMessage(page.window.messages[0]));
    EXPECT_EQ(page.layersChanged, 1);
    EXPECT_EQ(page.sampling.GetSettings()->SuitabilityMaps, (std::vector<bool>{true, true, false}));
    // The old matrix was 2 by 2 and there are now three layers, so it is dropped.
    EXPECT_TRUE(page.sampling.GetCorrelations().empty());

    page.LayersPort().SetValue({});
    EXPECT_TRUE(page.sampling.HandleMessage(page.window.messages.back()));
    EXPECT_TRUE(page.sampling.GetSettings()->SuitabilityMaps.empty());
    // Removes the message of the earlier calculation, so that the last check can show that no new
    // worker was started.
    page.messages.clear();
    EXPECT_FALSE(page.sampling.UpdateCorrelationMatrix());
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"At least one suitability layer is required for this."});
    EXPECT_TRUE(page.messages.empty());
}

} // namespace HxSamplingTests
