// The ancillary maps' dialog under a display: its rows keep the names of their maps, so that a map
// of any name is edited and removed by the name the model holds, not by the text the grid shows.

#include "AncillaryMapsTestSupport.h"
#include "HxAncillaryMapsDlg.h"

#include <wx/grid.h>

namespace HxAncillaryMapsTests
{

TEST_F(AncillaryMapsTest, MapsOfAnyNameAreEditedAndRemovedThroughTheDialogByTheirNames)
{
    ASSERT_TRUE(maps.Open());
    const char* const names[] = {"Soil", "Caf\xe9", "lit\\xe9", "\xe5\x9c\xb0\xe5\x9b\xb3"};
    for (const char* name : names)
        ASSERT_EQ(maps.Import(name, HxFileName(dir.File("a.asc")), "L.txt"), Outcome::Done) << name;

    std::vector<std::string> asked;
    HxAncillaryMapsDlg dialog(
        nullptr, maps,
        [&](wxWindow&, const std::string& title, HxAncillaryMapsDlg::MapProperties& properties)
        {
            asked.push_back(title + ": " + properties.name);
            properties.mapFile = HxFileName(dir.File("b.asc"));
            return true;
        });
    wxGrid& grid = *dialog.GetGrid();
    ASSERT_EQ(grid.GetNumberRows(), 4);
    for (int row = 0; row < grid.GetNumberRows(); ++row)
    {
        const std::string name = std::next(maps.GetRows().begin(), row)->first;
        SCOPED_TRACE(name);
        grid.SetGridCursor(row, 0);
        wxCommandEvent edit(wxEVT_BUTTON, HxAncillaryMapsDlg::IDC_EDIT);
        dialog.OnEdit(edit);
        ASSERT_EQ(asked.size(), static_cast<std::size_t>(row + 1));
        EXPECT_EQ(asked.back(), "Edit map properties: " + name);
        EXPECT_EQ(maps.GetRows().at(name), HxFileName(dir.File("b.asc")).GetDisplayName());
        // Without a legends folder the legend's search for one says so, and nothing else is told.
        for (const std::string& text : Texts())
            EXPECT_EQ(text.rfind("No subdirectory 'Legends' in:", 0), 0u) << text;
    }

    boxes.Answer(LandweaveLib::UI::IDYES);
    for (int row = 0; row < grid.GetNumberRows(); ++row)
        grid.SelectRow(row, true);
    wxCommandEvent remove(wxEVT_BUTTON, HxAncillaryMapsDlg::IDC_REMOVE);
    dialog.OnRemove(remove);
    EXPECT_TRUE(maps.GetRows().empty());
    EXPECT_EQ(grid.GetNumberRows(), 0);
    EXPECT_TRUE(Children().empty());
}

} // namespace HxAncillaryMapsTests
