// The import-map dialog through its controls: a map loaded behind a wait box, a new legend edited
// and written, and the failures it reports.

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"
#include "HxFakeLegendEditor.h"
#include "HxLegendsHost.h"
#include "HxReadOnlyFolder.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxImportMapDlg.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include "LandweaveTestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace HxImportMapDlgGuiTests
{
using LandweaveLib::File::HxFileName;
using LandweaveMFCUISDK::Dialogs::HxImportMapDlg;
using namespace LandweaveDialogTest;

namespace
{
// Each test starts with a stored map of six values, a legends folder holding the one legend
// "landuse", and message boxes that are recorded instead of shown. The helpers set controls
// without events and then call the dialog's handler themselves, so a test decides exactly when the
// dialog reacts.
class ImportMapDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The drivers must be registered before the map is stored below, and they stay until
        // TearDown because the dialogs load maps through them.
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        // The map is built in memory and gets its file name afterwards, so Store() is what puts
        // slope.tif on disk.
        auto map = RasterTest::MakeMap<float>(RasterTest::EInMemory, 2, 3, {1, 2, 3, 4, 5, 6}, 100.0);
        map->SetFileName(HxFileName(m_Dir.File("slope.tif")));
        ASSERT_TRUE(map->Store());
        boost::filesystem::create_directory(m_Dir.File("legends"));
        HxMapLegend legend;
        legend.CreateLegend({"urban", "forest"}, {0x000000FFu, 0x0000FF00u});
        ASSERT_TRUE(legend.Write(m_Dir.File("legends/landuse.txt").c_str()));
    }
    void TearDown() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

    // The result is null when no window has the id or when it is of another class.
    template <class T> static T* Find(wxWindow& dialog, int id)
    {
        return wxDynamicCast(dialog.FindWindow(id), T);
    }
    void SetText(wxWindow& dialog, int id, const std::string& text)
    {
        // ChangeValue, unlike SetValue, sends no text event.
        Find<wxTextCtrl>(dialog, id)->ChangeValue(wxString::FromUTF8(text));
    }
    void SetMap(HxImportMapDlg& dialog, const std::string& path)
    {
        auto* browse = dynamic_cast<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl*>(dialog.FindWindow(8189));
        browse->GetEdit()->ChangeValue(wxString::FromUTF8(path));
        // Setting the text moves no focus, so the handler that loads the map on leaving the field
        // is called directly.
        dialog.OnKillFocusEditMap();
    }
    void Choose(HxImportMapDlg& dialog, int radio)
    {
        Find<wxRadioButton>(dialog, radio)->SetValue(true);
        // Setting a radio button from code sends no click event, so the dialog is told of the
        // change here.
        dialog.OnBnClickedRadioLegendType();
    }

    // The folder has to be declared first: members are built in order, and the host below takes
    // its path from it.
    LandweaveTest::TempDir m_Dir;
    FactoryTest::LegendsHost m_Host{m_Dir.File("legends")};
    LandweaveTest::ScriptedMessageBoxes m_Boxes;
};
} // namespace

TEST_F(ImportMapDlgTest, ImportsAMapWithANewLegendEditedOnItsValues)
{
    LegendEditorTest::FakeEditor editor;
    // The fake editor leaves a legend of four classes, which is the number read back from the
    // written file at the end.
    editor.keep = 4;
    // The guard puts the fake in place of the real legend editor. The lambda refers to the local
    // editor, so the guard is declared after it and is gone first.
    LegendEditorTest::EditorGuard guard(
        [&](wxWindow* parent, HxMapLegend& legend, std::unique_ptr<HxLegendDataProvider> provider)
        { return editor(parent, legend, std::move(provider)); });

    HxImportMapDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetPresenter().GetLegendFile(), HxFileName());
    bool loaded = false;
    bool editButtonEnabled = true;
    // ShowModal does not return until the dialog closes, so the user's steps are scheduled
    // beforehand and run in the dialog's event loop. Results are kept in locals and checked
    // afterwards.
    Later(100,
          [&]
          {
              auto* combo = Find<wxChoice>(dialog, HxImportMapDlg::IDC_EXISTING_LEGEND);
              EXPECT_EQ(combo->GetCount(), 1u);
              EXPECT_EQ(combo->GetStringSelection(), "landuse");
              // This is read before the switch to a new legend, so it tells the state for an
              // existing one.
              editButtonEnabled = dialog.FindWindow(HxImportMapDlg::IDC_EDIT_LEGEND)->IsEnabled();
              SetText(dialog, HxImportMapDlg::IDC_NAME, "Slope");
              // The map has to be loaded before the legend is edited, as the editor is given the
              // map's values.
              SetMap(dialog, m_Dir.File("slope.tif"));
              loaded = dialog.GetPresenter().GetLoadedMap() != nullptr;
              Choose(dialog, HxImportMapDlg::IDC_NEW);
              EXPECT_FALSE(combo->IsEnabled());
              SetText(dialog, HxImportMapDlg::IDC_NEW_LEGEND, "slope");
              dialog.OnBnClickedEditLegend();
              ScreenshotThen(dialog, "import-map", [&] { QueueButton(dialog, wxID_OK); });
          });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(editButtonEnabled) << "the first existing legend is chosen from the start";
    EXPECT_TRUE(loaded);
    EXPECT_EQ(editor.values, 6) << "the editor classes the loaded map's values";
    EXPECT_TRUE(m_Boxes.boxes.empty());
    EXPECT_EQ(dialog.GetMapName(), "Slope");
    EXPECT_EQ(dialog.GetMapFile(), HxFileName(m_Dir.File("slope.tif")));
    // The name "slope" typed for the new legend becomes slope.txt in the legends folder.
    EXPECT_EQ(dialog.GetLegendFile(), HxFileName(m_Dir.File("legends/slope.txt")));
    HxMapLegend written;
    ASSERT_TRUE(written.Read(m_Dir.File("legends/slope.txt").c_str()));
    EXPECT_EQ(written.GetNClasses(), 4);
    // The legend was written to disk by the dialog, and this call takes that file away again.
    dialog.RemoveCreatedLegend();
    EXPECT_FALSE(boost::filesystem::exists(m_Dir.File("legends/slope.txt")));
}

// A map whose name is not UTF-8 (a Latin-1 folder from an old archive): the map field's "..." offers
// all files besides the map formats (the toolkit's dialog matches a pattern against the name it shows,
// which then ends in "(invalid encoding)"), and the chosen map loads and imports by its bytes.
TEST_F(ImportMapDlgTest, AMapWhoseNameIsNotUtf8IsOfferedAndImportedByItsBytes)
{
    // A lone byte 0xE9 is not valid UTF-8. SetMap converts its path from UTF-8 and could not carry
    // this name, so the test goes through the browse button instead.
    const std::string map = m_Dir.File("caf\xe9/sl\xe9pe.tif");
    boost::filesystem::create_directory(m_Dir.File("caf\xe9"));
    LandweaveTest::CopyFile(m_Dir.File("slope.tif"), map);
    HxImportMapDlg dialog(nullptr);
    bool loaded = false;
    Later(
        100,
        [&]
        {
            SetText(dialog, HxImportMapDlg::IDC_NAME, "Slope");
            // The answer is laid down before OnBrowse asks for a file, so no real file dialog
            // opens.
            m_Boxes.ChooseFile(map);
            dynamic_cast<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl*>(dialog.FindWindow(8189))->OnBrowse();
            dialog.OnKillFocusEditMap();
            loaded = dialog.GetPresenter().GetLoadedMap() != nullptr;
            QueueButton(dialog, wxID_OK);
        });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_EQ(m_Boxes.filePrompts.size(), 1u);
    // The prompt is recorded with the filter it offered, which must include the entry for all
    // files.
    EXPECT_NE(m_Boxes.filePrompts[0].filter.find(
                  LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::AllFilesFilter),
              std::string::npos)
        << m_Boxes.filePrompts[0].filter;
    EXPECT_TRUE(loaded);
    // The message after << is evaluated only when the expectation fails, so boxes[0] is not
    // touched while the list is empty.
    EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes[0].text;
    EXPECT_EQ(dialog.GetMapFile(), HxFileName(map));
}

// The list of existing legends starts with its first legend chosen, so that OK takes it as the user
// sees it; a legends folder without legends leaves nothing to choose, and OK says what is missing.
TEST_F(ImportMapDlgTest, TheFirstExistingLegendIsChosenFromTheStartAndAnEmptyListSaysWhatIsMissing)
{
    // A second legend makes "first" mean something: both landuse and slope are listed, and landuse
    // is the one expected.
    HxMapLegend legend;
    legend.CreateLegend({"steep"}, {0x000000FFu});
    ASSERT_TRUE(legend.Write(m_Dir.File("legends/slope.txt").c_str()));
    // The order of the cases matters: the second one deletes both legends, so nothing could follow
    // it that needs them. A null box means that OK must succeed, and then legendFile is what is
    // compared.
    const struct
    {
        const char* what;
        bool emptyFolder;
        int result;
        const char* shown;
        const char* box;
        const char* legendFile;
    } cases[] = {
        {"two legends", false, wxID_OK, "landuse", nullptr, "legends/landuse.txt"},
        {"no legend", true, wxID_CANCEL, "", "Please select a legend.", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The recorder is shared by the rounds, so boxes of the round before are dropped.
        m_Boxes.boxes.clear();
        if (c.emptyFolder)
        {
            boost::filesystem::remove(m_Dir.File("legends/landuse.txt"));
            boost::filesystem::remove(m_Dir.File("legends/slope.txt"));
        }
        HxImportMapDlg dialog(nullptr);
        std::string shown;
        wxWindow* focused = nullptr;
        Later(100,
              [&]
              {
                  shown = Find<wxChoice>(dialog, HxImportMapDlg::IDC_EXISTING_LEGEND)
                              ->GetStringSelection()
                              .utf8_string();
                  // Name and map are valid in both cases, which leaves the legend as the only
                  // thing OK can object to.
                  SetText(dialog, HxImportMapDlg::IDC_NAME, "Slope");
                  SetMap(dialog, m_Dir.File("slope.tif"));
                  // OK as the user presses it, the legend left as the dialog opened.
                  dialog.OnOK();
                  // The focus is taken right after OK, before closing the dialog can move it.
                  focused = wxWindow::FindFocus();
                  // When OK accepts, the dialog is no longer modal and ends with wxID_OK. When it
                  // refuses, the dialog is still running and would keep ShowModal waiting, so
                  // Cancel is queued.
                  if (dialog.IsModal())
                      QueueButton(dialog, wxID_CANCEL);
              });
        EXPECT_EQ(dialog.ShowModal(), c.result);
        EXPECT_EQ(shown, c.shown);
        if (c.box == nullptr)
        {
            EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes[0].text;
            EXPECT_EQ(dialog.GetLegendFile(), HxFileName(m_Dir.File(c.legendFile)));
        }
        else
        {
            ASSERT_EQ(m_Boxes.boxes.size(), 1u);
            EXPECT_EQ(m_Boxes.boxes[0].text, c.box);
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->GetId(), HxImportMapDlg::IDC_EXISTING_LEGEND);
        }
    }
}

// OK refuses a map file that is not there or that no raster driver reads, naming the file and why,
// and leaves the focus in the map field; the failure no longer waits for Show or Run.
TEST_F(ImportMapDlgTest, OkRefusesAMapFileThatIsMissingOrThatNoDriverReadsNamingItAndWhy)
{
    // The file has a map's extension but holds plain text, so it exists and gets as far as the
    // drivers, which refuse it.
    LandweaveTest::WriteTextFile(m_Dir.File("notes.tif"), "no raster");
    const struct
    {
        const char* file;
        const char* why;
    } cases[] = {
        {"gone.tif", "The file does not exist."},
        {"notes.tif", "It is not a raster map that the system reads."},
        {"caf\xe9/gone.asc", "The file does not exist."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        m_Boxes.boxes.clear();
        const std::string map = m_Dir.File(c.file);
        HxImportMapDlg dialog(nullptr);
        wxWindow* focused = nullptr;
        wxWindow* mapEdit = nullptr;
        Later(100,
              [&]
              {
                  SetText(dialog, HxImportMapDlg::IDC_NAME, "Slope");
                  auto* browse =
                      dynamic_cast<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl*>(dialog.FindWindow(8189));
                  mapEdit = browse->GetEdit();
                  // The name is given as bytes because the last case has a folder name that is not
                  // UTF-8. The handler for leaving the field is not called, so OK is the first to
                  // look at the file.
                  browse->SetFileName(HxFileName::FromLocalName(map));
                  dialog.OnOK();
                  focused = wxWindow::FindFocus();
                  if (dialog.IsModal())
                      QueueButton(dialog, wxID_CANCEL);
              });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        ASSERT_EQ(m_Boxes.boxes.size(), 1u) << "the map field, left for Cancel, loads nothing";
        // The path appears in its escaped form, so the expected text is put together with the same
        // function.
        EXPECT_EQ(m_Boxes.boxes[0].text,
                  "Cannot load raster map '" + LandweaveLib::EscapeControlCharacters(map) + "'.\n" + c.why);
        // Focus may rest on the edit inside the browse control or on the control itself, and both
        // count as the map field.
        EXPECT_TRUE(focused == mapEdit ||
                    (focused != nullptr && focused->GetId() == HxImportMapDlg::IDC_MAP));
    }
}

// The existing legends are listed by their file names' bytes: a legend named in Latin-1, with a
// backslash or in UTF-8 beyond Latin-1 shows as the windows show names and is the one OK takes, and a
// name field that the user leaves as it is keeps its bytes.
TEST_F(ImportMapDlgTest, ExistingLegendsOfAnyNameAreListedAndTakenByTheirBytesAndAnUntouchedNameKeepsItsBytes)
{
    // The names cover plain ASCII, a Latin-1 byte, a real backslash followed by "xe9", and two
    // characters in UTF-8. The third looks just like the way an undecodable byte is shown, so the
    // shown text alone cannot tell what the file is called.
    const char* const names[] = {"landuse", "For\xeat", "lit\\xe9", "\xe5\x9c\xb0\xe5\x9b\xb3"};
    // SetUp has already written landuse, so only the other three are added, making the four
    // entries counted below.
    for (const char* name : names)
        if (std::string(name) != "landuse")
        {
            HxMapLegend legend;
            legend.CreateLegend({"For\xeat"}, {0x00008000u});
            ASSERT_TRUE(legend.Write(m_Dir.File(std::string("legends/") + name + ".txt").c_str()));
        }
    for (const std::string name : names)
    {
        SCOPED_TRACE(name);
        m_Boxes.boxes.clear();
        HxImportMapDlg dialog(nullptr);
        dialog.SetMapName("Caf\xe9 map");
        std::string shown;
        std::string nameShown;
        Later(100,
              [&]
              {
                  auto* combo = Find<wxChoice>(dialog, HxImportMapDlg::IDC_EXISTING_LEGEND);
                  EXPECT_EQ(combo->GetCount(), 4u);
                  // The entry is found by the key stored with it, the file name's bytes, and not
                  // by its text. SetSelection sends no event, so what OK takes is the selection it
                  // finds in the list.
                  for (unsigned i = 0; i < combo->GetCount(); ++i)
                      if (LandweaveMFCUISDK::KeyOf(*combo, static_cast<int>(i)) == name)
                          combo->SetSelection(static_cast<int>(i));
                  shown = combo->GetStringSelection().utf8_string();
                  nameShown = Find<wxTextCtrl>(dialog, HxImportMapDlg::IDC_NAME)->GetValue().utf8_string();
                  SetMap(dialog, m_Dir.File("slope.tif"));
                  ScreenshotThen(dialog,
                                 name == "For\xeat" ? "import-map-latin1-legend" : "import-map-legend",
                                 [&] { QueueButton(dialog, wxID_OK); });
              });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes[0].text;
        EXPECT_EQ(shown, LandweaveMFCUISDK::ShownText(name).utf8_string());
        // The single byte 0xE9 is shown as the four characters \xe9. Taking the field's text back
        // as the name would turn one into the other, which the next check rules out.
        EXPECT_EQ(nameShown, "Caf\\xe9 map");
        EXPECT_EQ(dialog.GetMapName(), "Caf\xe9 map") << "the untouched field keeps its byte";
        // The native names are compared, so each byte of the path counts.
        EXPECT_EQ(dialog.GetLegendFile().GetNative(), m_Dir.File("legends/" + name + ".txt"));
    }
}

// The dialog is opened on an existing legend and ends with Cancel, so the legend file read at the
// end shows what editing alone has written.
TEST_F(ImportMapDlgTest, ReportsFailuresAndWritesAnEditedExistingLegendAtOnce)
{
    LegendEditorTest::FakeEditor editor;
    editor.keep = 5;
    LegendEditorTest::EditorGuard guard(
        [&](wxWindow* parent, HxMapLegend& legend, std::unique_ptr<HxLegendDataProvider> provider)
        { return editor(parent, legend, std::move(provider)); });
    LandweaveTest::WriteTextFile(m_Dir.File("broken.tif"), "no raster");

    HxImportMapDlg dialog(nullptr);
    dialog.m_Title = "Edit map properties";
    // The legend is given as a file before the dialog opens, and the list must then show it as the
    // selected entry.
    dialog.SetLegendFile(HxFileName(m_Dir.File("legends/landuse.txt")));
    wxWindow* focused = nullptr;
    std::string title;
    Later(100,
          [&]
          {
              title = dialog.GetTitle().utf8_string();
              EXPECT_EQ(Find<wxChoice>(dialog, HxImportMapDlg::IDC_EXISTING_LEGEND)->GetStringSelection(),
                        "landuse");
              // Leaving the map field reports the load failure by itself, which is the first of
              // the two boxes.
              SetMap(dialog, m_Dir.File("broken.tif"));
              // The name was left empty, and OK complains about that and not about the unreadable
              // map: the name is checked first and takes the focus.
              dialog.OnOK();
              focused = wxWindow::FindFocus();
              dialog.OnBnClickedEditLegend();
              QueueButton(dialog, wxID_CANCEL);
          });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(title, "Edit map properties");
    ASSERT_EQ(m_Boxes.boxes.size(), 2u);
    EXPECT_EQ(m_Boxes.boxes[0].text, "Cannot load raster map.");
    EXPECT_EQ(m_Boxes.boxes[1].text, "Please specify a name.");
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetId(), HxImportMapDlg::IDC_NAME);
    EXPECT_EQ(editor.values, -1) << "no map was loaded";
    // The legend is read anew from disk. It had two classes from SetUp and the fake editor keeps
    // five, so five proves that the edit reached the file.
    HxMapLegend reread;
    ASSERT_TRUE(reread.Read(m_Dir.File("legends/landuse.txt").c_str()));
    EXPECT_EQ(reread.GetNClasses(), 5) << "written back although the dialog was cancelled";
}

// The edit succeeds but the write does not: the user gets one box with the path and the system's
// reason, and the file must come through unchanged.
TEST_F(ImportMapDlgTest, AnEditedExistingLegendThatCannotBeWrittenIsToldAndKeepsItsFile)
{
    LegendEditorTest::FakeEditor editor;
    editor.keep = 5;
    LegendEditorTest::EditorGuard guard(
        [&](wxWindow* parent, HxMapLegend& legend, std::unique_ptr<HxLegendDataProvider> provider)
        { return editor(parent, legend, std::move(provider)); });
    const std::string file = m_Dir.File("legends/landuse.txt");
    // The content is kept from before the attempt, as the comparison at the end needs the
    // untouched text.
    const std::string before = LandweaveTest::ReadTextFile(file);

    HxImportMapDlg dialog(nullptr);
    dialog.SetLegendFile(HxFileName(file));
    Later(100,
          [&]
          {
              {
                  // The folder is read-only just for this block, around the one write that has to
                  // fail; closing the dialog and removing the temporary folder come after it.
                  LegendEditorTest::ReadOnlyFolder readOnly(m_Dir.File("legends"));
                  dialog.OnBnClickedEditLegend();
              }
              QueueButton(dialog, wxID_CANCEL);
          });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].text, "Cannot write legend file '" + file + "': Permission denied.");
    // The whole text is compared, so a file that the failed write had emptied or cut short would
    // be noticed too.
    EXPECT_EQ(LandweaveTest::ReadTextFile(file), before);
}

} // namespace HxImportMapDlgGuiTests
