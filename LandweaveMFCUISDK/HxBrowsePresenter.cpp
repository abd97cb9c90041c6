/*
 * Runs the file and folder dialogs behind the browse controls and builds the filter strings they
 * use. A filter is a row of description and pattern list pairs, each part closed by '|', and an
 * empty description ends it. BrowseFromText turns the control's text into a name, opens the dialog
 * through the message box handler and changes the text only when the user has chosen something.
 * The raster map filters are shared by all presenters and can be replaced at run time.
 */
#include "LandweaveMFCUISDK/HxBrowsePresenter.h"

#include "LandweaveLib/HxMessageBox.h"

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <utility>
#include <vector>

namespace LandweaveMFCUISDK::Controls
{
namespace
{
const std::string DefaultRasterMapFilter = "Supported raster map files (*.*)|*.*|";

// Returns a reference to one string for the whole program, so that SetRasterMapFileFilters can
// assign through it.
std::string& RasterMapReadFilter()
{
    static std::string filter = DefaultRasterMapFilter;
    return filter;
}

std::string& RasterMapWriteFilter()
{
    static std::string filter = DefaultRasterMapFilter;
    return filter;
}

/// The pattern lists of `filter`, in order, up to the empty description that ends it.
std::vector<std::string> PatternLists(const std::string& filter)
{
    // "CSV files (*.csv)|*.csv|XML files (*.xml)|*.xml||" gives "*.csv" and "*.xml": after the
    // second list the next '|' stands at the search position itself, which is the empty
    // description.
    std::vector<std::string> lists;
    std::size_t at = 0;
    while (at < filter.size())
    {
        const std::size_t descriptionEnd = filter.find('|', at);
        if (descriptionEnd == std::string::npos || descriptionEnd == at)
            break;
        const std::size_t patternsEnd = filter.find('|', descriptionEnd + 1);
        // A last pattern list without a closing '|' is still taken, up to the end of the string.
        lists.push_back(filter.substr(descriptionEnd + 1, patternsEnd == std::string::npos
                                                              ? std::string::npos
                                                              : patternsEnd - descriptionEnd - 1));
        if (patternsEnd == std::string::npos)
            break;
        at = patternsEnd + 1;
    }
    return lists;
}

// Splits a pattern list at the semicolons: "*.tif;*.img" gives two patterns. The result has at
// least one entry, as an empty list gives one empty pattern, so callers may use front().
std::vector<std::string> Patterns(const std::string& list)
{
    std::vector<std::string> patterns;
    std::size_t at = 0;
    for (;;)
    {
        const std::size_t end = list.find(';', at);
        patterns.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return patterns;
        at = end + 1;
    }
}

// "*.csv" becomes ".csv" and "*.*" becomes ".*"; only the first star is removed.
std::string WithoutLeadingStar(const std::string& pattern)
{
    return !pattern.empty() && pattern[0] == '*' ? pattern.substr(1) : pattern;
}

bool SameIgnoringCase(char a, char b)
{
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // letters, hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

/// A filter list closed by one '|' only: a second closing '|' would end any list composed after it.
std::string WithOneClosingBar(std::string filter)
{
    // Each turn removes one bar, so "|||" at the end shrinks to "|". A filter that ends without a
    // bar is left as it is.
    while (filter.size() >= 2 && filter.compare(filter.size() - 2, 2, "||") == 0)
        filter.pop_back();
    return filter;
}
} // namespace

const std::string HxFileBrowsePresenter::AllFilesFilter = "All files (*.*)|*.*|";
// Added after the last list's own '|', it forms the empty description that ends the filter.
const std::string HxFileBrowsePresenter::CloseFileFilter = "|";
const std::string HxFileBrowsePresenter::CsvFileFilter = "CSV files (*.csv)|*.csv|";
const std::string HxFileBrowsePresenter::ExcelFileFilter = "Excel files (*.xls)|*.xls|";
const std::string HxFileBrowsePresenter::Hdf5FileFilter = "HDF5 data file (*.h5)|*.h5|";
const std::string HxFileBrowsePresenter::LegendFileFilter = "Landweave legend files (*.txt)|*.txt|";
const std::string HxFileBrowsePresenter::NetworkMapFilter = "ESRI shape files (*.shp)|*.shp|";
const std::string HxFileBrowsePresenter::SimulationFileFilter =
    "Landweave project files (*.weaveproj)|*.weaveproj|";
const std::string HxFileBrowsePresenter::XmlFileFilter = "XML files (*.xml)|*.xml|";

HxFileBrowsePresenter::HxFileBrowsePresenter(const std::string& title, OpenOrSaveFile mode, int fileType)
    : m_Title(title), m_Open(mode == OpenFile), m_FileType(fileType)
{
}

// File type 0 marks the custom filter as the one in use; GetFilter then returns it unchanged, so
// it must already have its full form.
HxFileBrowsePresenter::HxFileBrowsePresenter(const std::string& title, OpenOrSaveFile mode,
                                             const std::string& customFilter)
    : m_Title(title), m_Open(mode == OpenFile), m_FileType(0), m_CustomFilter(customFilter)
{
}

std::string HxFileBrowsePresenter::GetFilter() const
{
    return m_FileType == 0 ? m_CustomFilter : ComposeFilter(m_FileType, m_Open);
}

// Opens the dialog on the file named by the text and returns whether the user chose one. On cancel
// or on an exception the text stays unchanged.
bool HxFileBrowsePresenter::BrowseFromText(std::string& text)
{
    LandweaveLib::File::HxFileName name = ReadFileName(text);
    m_Browsing = true;
    bool chosen = false;
    try
    {
        chosen = Browse(name, GetFilter(), m_Title, m_Open);
    }
    catch (...)
    {
        // m_Browsing must be true only while the dialog runs, so it is reset here too before the
        // exception goes on.
        m_Browsing = false;
        throw;
    }
    m_Browsing = false;
    if (chosen)
        text = name.GetDisplayName();
    return chosen;
}

std::string HxFileBrowsePresenter::ComposeFilter(int fileType, bool open)
{
    // The order of this table, not of the bits, is the order in the dialog. RasterMapFiles |
    // AllFiles puts the raster map list first and "All files" second.
    const std::pair<int, const std::string*> kinds[] = {
        {SimulationFiles, &SimulationFileFilter},
        {RasterMapFiles, open ? &RasterMapReadFilter() : &RasterMapWriteFilter()},
        {NetworkMapFiles, &NetworkMapFilter},
        {LegendFiles, &LegendFileFilter},
        {Hdf5Files, &Hdf5FileFilter},
        {ExcelFiles, &ExcelFileFilter},
        {XmlFiles, &XmlFileFilter},
        {CsvFiles, &CsvFileFilter},
        {AllFiles, &AllFilesFilter},
    };
    std::string filter;
    for (const auto& kind : kinds)
        if ((fileType & kind.first) != 0)
            filter += *kind.second;
    return filter + CloseFileFilter;
}

// Finds the 1-based position of the first list with a pattern that fits the file's extension,
// ignoring case. With a CSV list followed by an XML list, "run.XML" gives 2. When nothing fits the
// result is 1.
int HxFileBrowsePresenter::InitialFilterIndex(const std::string& filter, const std::string& fileName)
{
    const std::string extension = boost::filesystem::path(fileName).extension().string();
    const std::vector<std::string> lists = PatternLists(filter);
    for (std::size_t i = 0; i < lists.size(); ++i)
    {
        for (const std::string& pattern : Patterns(lists[i]))
        {
            const std::string tail = WithoutLeadingStar(pattern);
            // Only as many characters as the extension has are compared: ".xl" fits "*.xls", but
            // ".xlsx" does not, since the pattern is shorter. A name without an extension compares
            // nothing and fits the first pattern.
            if (tail.size() < extension.size())
                continue;
            bool same = true;
            for (std::size_t c = 0; c < extension.size() && same; ++c)
                same = SameIgnoringCase(tail[c], extension[c]);
            if (same)
                return static_cast<int>(i) + 1;
        }
    }
    return 1;
}

// Returns the extension, with its dot, of the first pattern in the list at the 1-based index:
// "*.csv" gives ".csv". An index out of range gives an empty string.
std::string HxFileBrowsePresenter::FilterExtension(const std::string& filter, int index)
{
    const std::vector<std::string> lists = PatternLists(filter);
    if (index < 1 || index > static_cast<int>(lists.size()))
        return std::string();
    const std::string extension = WithoutLeadingStar(Patterns(lists[index - 1]).front());
    // "*.*" and the like name no extension to give a file.
    if (extension.size() < 2 || extension[0] != '.' || extension.find_first_of("*?") != std::string::npos)
        return std::string();
    return extension;
}

LandweaveLib::File::HxFileName HxFileBrowsePresenter::ReadFileName(const std::string& text)
{
    // A default-constructed name has a display text of its own; finding that text in the control
    // means no file, not a file of that name.
    if (text.empty() || text == LandweaveLib::File::HxFileName().GetDisplayName())
        return LandweaveLib::File::HxFileName();
    return LandweaveLib::File::HxFileName::FromLocalName(text);
}

bool HxFileBrowsePresenter::Browse(LandweaveLib::File::HxFileName& name, const std::string& filter,
                                   const std::string& title, bool open)
{
    using namespace LandweaveLib::UI;
    HxFilePrompt prompt;
    prompt.open = open;
    prompt.title = title;
    prompt.filter = filter;
    // Opening demands an existing file. Saving demands only an existing folder and asks before an
    // existing file is overwritten.
    prompt.flags = OFN_EXPLORER | OFN_ENABLESIZING |
                   (open ? OFN_FILEMUSTEXIST : OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
    if (!name.IsNoFile())
    {
        prompt.initialName = name.GetDisplayName();
        prompt.filterIndex = InitialFilterIndex(filter, prompt.initialName);
    }
    std::string chosen;
    // Starts at the preselected filter, so FilterExtension has an index to work with even if the
    // handler does not set one.
    int chosenFilter = prompt.filterIndex;
    if (!GetMessageBoxHandler().PromptForFile(prompt, chosen, chosenFilter) || chosen.empty())
        return false;
    // Only when saving does a name without an extension get one from the chosen filter: "result"
    // under "*.csv" becomes "result.csv", while "result.txt" stays as typed.
    if (!open && boost::filesystem::path(chosen).filename().extension().empty())
    {
        const std::string extension = FilterExtension(filter, chosenFilter);
        if (!extension.empty())
        {
            chosen += extension;
            // The dialog asked about the name as typed; the name with the extension may exist too.
            if (!ConfirmReplace(chosen, title))
                return false;
        }
    }
    name = LandweaveLib::File::HxFileName::FromLocalName(chosen);
    return true;
}

// Returns true when the file may be written: it was not found, or the user agreed to replace it.
// "No" is the default button, so pressing Enter by habit does not replace a file.
bool HxFileBrowsePresenter::ConfirmReplace(const std::string& file, const std::string& title)
{
    using namespace LandweaveLib::UI;
    boost::system::error_code error;
    return !boost::filesystem::exists(file, error) ||
           ShowMessageBox(file + " already exists.\nDo you want to replace it?",
                          title.empty() ? std::string("Save As") : title,
                          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

const std::string& HxFileBrowsePresenter::GetRasterMapReadFilter()
{
    return RasterMapReadFilter();
}

const std::string& HxFileBrowsePresenter::GetRasterMapWriteFilter()
{
    return RasterMapWriteFilter();
}

void HxFileBrowsePresenter::SetRasterMapFileFilters(const std::string& readFilter,
                                                    const std::string& writeFilter)
{
    // ComposeFilter may append further lists to these strings and adds the closing bar itself, so
    // surplus bars are removed on the way in.
    RasterMapReadFilter() = WithOneClosingBar(readFilter);
    RasterMapWriteFilter() = WithOneClosingBar(writeFilter);
}

// Folder counterpart of the file dialog's method, with the same handling of m_Browsing and of
// cancel. A chosen folder is written with the platform's own separators.
bool HxDirectoryBrowsePresenter::BrowseFromText(std::string& text)
{
    boost::filesystem::path directory(text);
    m_Browsing = true;
    bool chosen = false;
    try
    {
        chosen = Browse(directory, m_Title);
    }
    catch (...)
    {
        m_Browsing = false;
        throw;
    }
    m_Browsing = false;
    if (chosen)
        text = directory.make_preferred().string();
    return chosen;
}

bool HxDirectoryBrowsePresenter::Browse(boost::filesystem::path& directory, const std::string& title)
{
    std::string folder;
    // A relative folder is resolved against the current directory: "maps" in /work starts the
    // dialog at /work/maps. An empty one leaves the start folder empty.
    if (!directory.empty())
    {
        boost::system::error_code error;
        boost::filesystem::path absolute =
            boost::filesystem::absolute(directory, boost::filesystem::current_path(error));
        folder = absolute.make_preferred().string();
    }
    // The string is passed in as the start folder and holds the chosen one afterwards; an empty
    // result counts as cancel and leaves the directory unchanged.
    if (!LandweaveLib::UI::GetMessageBoxHandler().BrowseForFolder(title, folder) || folder.empty())
        return false;
    directory = folder;
    return true;
}

} // namespace LandweaveMFCUISDK::Controls
