#pragma once

#include "LandweaveLib/HxFileName.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace LandweaveMFCUISDK::Controls
{

/// What a file browse control knows without its window: the dialog's title, open or save, the file
/// kinds its filter lists, and the filter texts. Filter texts are pairs of a description and a pattern
/// list, each followed by '|', patterns split by ';', the whole list ended by one more '|'. The file
/// and folder dialogs are asked through the message-box seam. Window thread only.
class HxFileBrowsePresenter
{
public:
    enum OpenOrSaveFile
    {
        OpenFile = 0,
        SaveFile = 1
    };

    // The standard filters.
    static const std::string AllFilesFilter;
    static const std::string CloseFileFilter;
    static const std::string CsvFileFilter;
    static const std::string ExcelFileFilter;
    static const std::string Hdf5FileFilter;
    static const std::string LegendFileFilter;
    static const std::string NetworkMapFilter;
    static const std::string SimulationFileFilter;
    static const std::string XmlFileFilter;

    // File kinds of the file type; bits combine.
    static constexpr int AllFiles = 0x01;
    static constexpr int RasterMapFiles = 0x02;
    static constexpr int NetworkMapFiles = 0x04;
    static constexpr int LegendFiles = 0x08;
    static constexpr int Hdf5Files = 0x10;
    static constexpr int SimulationFiles = 0x20;
    static constexpr int ExcelFiles = 0x40;
    static constexpr int XmlFiles = 0x80;
    static constexpr int CsvFiles = 0x100;

    HxFileBrowsePresenter(const std::string& title, OpenOrSaveFile mode, int fileType);
    /// A presenter whose filter is `customFilter` (file type 0).
    HxFileBrowsePresenter(const std::string& title, OpenOrSaveFile mode, const std::string& customFilter);

    const std::string& GetTitle() const { return m_Title; }
    void SetTitle(const std::string& title) { m_Title = title; }
    bool GetOpenFile() const { return m_Open; }
    void SetOpenFile(bool open) { m_Open = open; }
    int GetFileType() const { return m_FileType; }
    void SetFileType(int fileType) { m_FileType = fileType; }
    const std::string& GetCustomFilter() const { return m_CustomFilter; }
    void SetCustomFilter(const std::string& filter) { m_CustomFilter = filter; }
    /// True while the browse dialog of this presenter is showing.
    bool IsBrowsing() const { return m_Browsing; }

    /// The filter of this presenter: composed by the file type, or the custom filter for type 0.
    std::string GetFilter() const;

    /// The browse button: asks for a file starting from the edit text `text`. On a choice, `text`
    /// becomes the chosen name's display form and the answer is true; on cancel both stay.
    bool BrowseFromText(std::string& text);

    /// The filters of the kinds in `fileType`, in their fixed order (project files, raster maps by
    /// `open`, network maps, legends, HDF5, Excel, XML, CSV, all files), closed by `CloseFileFilter`.
    static std::string ComposeFilter(int fileType, bool open);

    /// The filter (counted from 1) whose patterns first hold the extension of `fileName`, compared
    /// without regard to case; 1 when none does.
    static int InitialFilterIndex(const std::string& filter, const std::string& fileName);

    /// The extension of the first pattern of filter `index` (from 1): ".csv" for "*.csv"; empty when
    /// there is no such filter or its first pattern names no single extension ("*.*").
    static std::string FilterExtension(const std::string& filter, int index);

    /// The file name an edit text stands for, a name of this machine (`HxFileName::FromLocalName`):
    /// no file for "" and for the no-file display form "-".
    static LandweaveLib::File::HxFileName ReadFileName(const std::string& text);

    /// Asks for a file to open (`open`) or save with `filter` under `title`, starting from `name`.
    /// On a choice `name` becomes it (a name of this machine), with the chosen filter's extension added to a
    /// saved name typed without one, and the answer is true; on cancel `name` stays and the answer is false.
    static bool Browse(LandweaveLib::File::HxFileName& name, const std::string& filter,
                       const std::string& title, bool open);

    /// When `file` exists, asks under `title` ("Save As" when empty) whether to replace it, for a
    /// saved name that differs from the one the dialog asked about; answers whether to go on.
    static bool ConfirmReplace(const std::string& file, const std::string& title);

    /// The filters that raster map kinds add; "Supported raster map files (*.*)|*.*|" until replaced.
    static const std::string& GetRasterMapReadFilter();
    static const std::string& GetRasterMapWriteFilter();
    /// Replaces both raster map filters; a list that ends with the closing '|' too (as the raster
    /// driver table gives it) is kept with one, so that filters composed with it go on after it.
    static void SetRasterMapFileFilters(const std::string& readFilter, const std::string& writeFilter);

private:
    std::string m_Title;
    bool m_Open;
    int m_FileType;
    std::string m_CustomFilter;
    bool m_Browsing = false;
};

/// What a folder browse control knows without its window: its title, and the folder dialog through
/// the message-box seam. Window thread only.
class HxDirectoryBrowsePresenter
{
public:
    explicit HxDirectoryBrowsePresenter(const std::string& title) : m_Title(title) {}

    const std::string& GetTitle() const { return m_Title; }
    void SetTitle(const std::string& title) { m_Title = title; }
    bool IsBrowsing() const { return m_Browsing; }

    /// The browse button: asks for a folder starting from the edit text `text`. On a choice, `text`
    /// becomes the chosen folder and the answer is true; on cancel both stay.
    bool BrowseFromText(std::string& text);

    /// Asks for a folder under `title`, starting at `directory` made absolute against the working
    /// folder (none when empty). On a choice `directory` becomes it and the answer is true; on cancel
    /// it stays and the answer is false.
    static bool Browse(boost::filesystem::path& directory, const std::string& title);

private:
    std::string m_Title;
    bool m_Browsing = false;
};

} // namespace LandweaveMFCUISDK::Controls
