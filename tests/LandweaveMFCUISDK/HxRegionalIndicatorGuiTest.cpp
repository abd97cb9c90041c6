#include "LandweaveMFCUISDK/HxRegionalIndicatorManager.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <atomic>
#include <thread>

namespace HxRegionalIndicatorGuiTests
{
using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;
using LandweaveTest::TempDir;

namespace
{
/// An indicator of plain values that notes on which threads it was asked.
class ValueIndicator : public HxRegionalIndicator
{
public:
    // The thread that constructs the indicator is taken as the window thread, so tests must create
    // it there.
    ValueIndicator(const std::string& name, const std::string& title, int regions)
        : m_Title(title), m_Regions(regions)
    {
        m_Name = name;
    }
    int GetRegionCount() override { return m_Regions; }
    std::string GetRegionValueText(int region) override
    {
        // Atomic because a call from another thread is the very case being counted.
        if (std::this_thread::get_id() != m_WindowThread)
            ++askedElsewhere;
        ++asked;
        // The text tells both the region and the state at the time of asking: region 1 gives 10
        // with offset 0 and 11 with offset 1.
        return m_Title + " " + std::to_string(region * 10 + m_Offset);
    }
    std::string GetValueColumnTitle() override { return m_Title; }

    // Changing this alters what the next query returns without touching the list, so a test can
    // tell a refilled list from a stale one.
    int m_Offset = 0;
    int asked = 0;
    std::atomic<int> askedElsewhere{0};

private:
    std::string m_Title;
    int m_Regions;
    std::thread::id m_WindowThread = std::this_thread::get_id();
};

/// The host's main window as far as the legends folder goes.
class LegendsWindow : public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    explicit LegendsWindow(std::string folder) : m_Folder(std::move(folder)) {}

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override
    {
        // Returning 0 leaves every other message unanswered; for the folder request the path
        // travels back in the message's payload.
        if (message.m_Id != LandweaveLib::WM_LANDWEAVE_GET_LEGENDS_DIRECTORY)
            return 0;
        message.m_Payload = m_Folder;
        return 1;
    }

private:
    std::string m_Folder;
};

/// A window of the derived kind: a frame with the combo box above the list.
class IndicatorWindow : public HxRegionalIndicatorManager
{
public:
    // The combo box and list are members of the base class, which expects them to exist by the
    // time Setup runs. The list is in report style because the tests need columns with titles.
    IndicatorWindow()
        : frame(new wxFrame(nullptr, wxID_ANY, "Regional indicators", wxPoint(30, 30), wxSize(420, 320)))
    {
        m_IndicatorCombo = new wxChoice(frame, wxID_ANY);
        m_RegionList = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(m_IndicatorCombo, 0, wxEXPAND | wxALL, 6);
        column->Add(m_RegionList, 1, wxEXPAND | wxALL, 6);
        frame->SetSizer(column);
        frame->Show();
    }
    ~IndicatorWindow() override
    {
        // wxWidgets defers the deletion of a top-level frame until pending events are handled,
        // hence the Settle that follows.
        frame->Destroy();
        Settle();
    }
    // Hands the same pointer back so that a test can change the indicator after adding it.
    ValueIndicator* Add(ValueIndicator* indicator)
    {
        m_Indicators.push_back(indicator);
        return indicator;
    }
    void Setup() { SetupRegionalIndicators(); }
    void Choose(int index)
    {
        // SetSelection sends no event in wxWidgets, so the handler is called directly to act as a
        // user's choice would.
        m_IndicatorCombo->SetSelection(index);
        DoIndicatorComboChanged();
    }
    using HxRegionalIndicatorManager::ConnectToStepSignal;

    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (long row = 0; row < m_RegionList->GetItemCount(); ++row)
            texts.push_back(m_RegionList->GetItemText(row, column).utf8_string());
        return texts;
    }
    std::string Title(int column) const
    {
        wxListItem item;
        // The mask tells GetColumn which fields to fill in; the text is requested here.
        item.SetMask(wxLIST_MASK_TEXT);
        m_RegionList->GetColumn(column, item);
        return item.GetText().utf8_string();
    }
    int Columns() const { return m_RegionList->GetColumnCount(); }
    wxChoice& Combo() { return *m_IndicatorCombo; }

    wxFrame* frame;
};

/// A legends folder with "Regions.txt" of `names`, registered as the host's.
struct LegendsFolder
{
    // The window takes its path from the folder, so `folder` must stay declared before `window`:
    // members are constructed in declaration order.
    explicit LegendsFolder(const std::vector<std::string>& names) : window(folder.Path().string())
    {
        // With no names the folder stays empty, which gives the tests the case of a missing file.
        if (!names.empty())
        {
            HxMapLegend legend;
            for (const std::string& name : names)
                legend.AddLegendItem(name, 0);
            EXPECT_TRUE(legend.Write(folder.File("Regions.txt").c_str()));
        }
        HxPostLandweaveMessage::SetMainWindow(window);
    }
    // The destructor body runs before the members are destroyed, so the host is unregistered while
    // its window still exists.
    ~LegendsFolder() { HxPostLandweaveMessage::ResetMainWindow(); }
    TempDir folder;
    LegendsWindow window;
};
} // namespace

TEST(HxRegionalIndicatorManager, RowsAreLabelledWithTheRegionNamesAfterTheFirst)
{
    LegendsFolder legends({"Outside", "North", "South", "East"});
    IndicatorWindow window;
    window.Add(new ValueIndicator("Population", "Inhabitants", 5));
    window.Add(new ValueIndicator("Forest", "Hectares", 2));
    window.Setup();
    Settle();
    Screenshot(*window.frame, "regional-indicators");

    EXPECT_EQ(2u, window.Combo().GetCount());
    EXPECT_EQ(0, window.Combo().GetSelection());
    EXPECT_EQ("Region", window.Title(0));
    EXPECT_EQ("Inhabitants", window.Title(1));
    // The first name, "Outside", labels no row, so region 0 is "North" and region 2 is "East".
    // Three names remain for five regions, and rows 3 and 4 fall back to their zero-based number.
    EXPECT_EQ((std::vector<std::string>{"North", "South", "East", "Region 3", "Region 4"}), window.Column(0));
    EXPECT_EQ((std::vector<std::string>{"Inhabitants 0", "Inhabitants 10", "Inhabitants 20", "Inhabitants 30",
                                        "Inhabitants 40"}),
              window.Column(1));

    // Another indicator replaces the title and every row.
    window.Choose(1);
    // Still two columns: switching must not append another value column.
    EXPECT_EQ(2, window.Columns());
    EXPECT_EQ("Hectares", window.Title(1));
    EXPECT_EQ((std::vector<std::string>{"North", "South"}), window.Column(0));
    EXPECT_EQ((std::vector<std::string>{"Hectares 0", "Hectares 10"}), window.Column(1));

    // An indicator without regions: no rows, but its title.
    window.Add(new ValueIndicator("Empty", "Nothing", 0));
    // Setup has already filled the combo box, so the late indicator needs its entry added by hand.
    // Index 2 must match its position among the indicators.
    window.Combo().Append("Empty");
    window.Choose(2);
    EXPECT_EQ("Nothing", window.Title(1));
    EXPECT_TRUE(window.Column(0).empty());
}

TEST(HxRegionalIndicatorManager, WithoutIndicatorsOrRegionNames)
{
    {
        LegendsFolder legends({"Outside", "North"});
        IndicatorWindow window;
        window.Setup();
        EXPECT_EQ(0u, window.Combo().GetCount());
        EXPECT_EQ(wxNOT_FOUND, window.Combo().GetSelection());
        EXPECT_EQ("Region", window.Title(0));
        // With no indicator to ask for a title, the value column shows a placeholder.
        EXPECT_EQ("???", window.Title(1));
        EXPECT_TRUE(window.Column(0).empty());
    }
    // A legends folder without "Regions.txt", and no legends folder at all (no main window).
    for (bool withFolder : {true, false})
    {
        SCOPED_TRACE(withFolder);
        // Declared before the window so that it outlives it. When it stays null no host is
        // registered, because the block above has already reset its own.
        std::unique_ptr<LegendsFolder> legends;
        if (withFolder)
            legends = std::make_unique<LegendsFolder>(std::vector<std::string>());
        IndicatorWindow window;
        window.Add(new ValueIndicator("Population", "Inhabitants", 3));
        window.Setup();
        EXPECT_EQ((std::vector<std::string>{"Region 0", "Region 1", "Region 2"}), window.Column(0));
        if (withFolder)
        {
            // Looking for the names must not leave a new file behind.
            EXPECT_FALSE(boost::filesystem::exists(legends->folder.File("Regions.txt"))) << "not created";
        }
    }
}

TEST(HxRegionalIndicatorManager, APassRefillsTheListOnTheWindowThreadOnly)
{
    LegendsFolder legends({});
    // The controller outlives the window's block, so the last signal below is fired after the
    // manager has been destroyed.
    HxModelController controller;
    {
        IndicatorWindow window;
        ValueIndicator* indicator = window.Add(new ValueIndicator("Population", "Inhabitants", 2));
        window.Setup();
        window.ConnectToStepSignal(controller);

        // The worker's own step signal is not the manager's.
        indicator->m_Offset = 1;
        // The offset is already 1 here, so a refill caused by this signal would show 1 and 11. The
        // join comes before the check, so the signal has been fully delivered by then.
        std::thread worker([&controller]
                           { controller.m_StepDone(boost::posix_time::ptime(), HxModelController::EStep); });
        worker.join();
        EXPECT_EQ((std::vector<std::string>{"Inhabitants 0", "Inhabitants 10"}), window.Column(1));

        // Fired on the test thread, this signal makes the manager query the indicator again, and
        // the new offset appears.
        controller.m_UIStepDone(boost::posix_time::ptime(), HxModelController::EStep);
        EXPECT_EQ((std::vector<std::string>{"Inhabitants 1", "Inhabitants 11"}), window.Column(1));
        // Covers the setup, the worker's signal and the refill together.
        EXPECT_EQ(0, indicator->askedElsewhere.load());
    }
    // The manager is gone: a later pass reaches nothing.
    controller.m_UIStepDone(boost::posix_time::ptime(), HxModelController::EStep);
}

} // namespace HxRegionalIndicatorGuiTests
