/*
 * Keeps the rules of the map import apart from its controls: it lists the legend files of a
 * folder, checks the entered values, loads the map and writes a new legend. Accept tests name, map
 * and legend in that order and stops at the first failure, returning a message and the id of the
 * control to focus. Legend names become paths through m_LegendsFolder, so the folder must be set
 * before legends are listed, read or written. m_CreatedLegend remembers that Accept wrote a file,
 * which RemoveCreatedLegend can take back.
 */
#include "LandweaveMFCUISDK/HxImportMapPresenter.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxFileFailureReason.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include <boost/filesystem.hpp>
#include <boost/intrusive_ptr.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace LandweaveMFCUISDK::Dialogs
{
namespace
{
/// A legend name is one file name of the legends folder.
bool IsPlainFileName(const std::string& name)
{
    // Both separators are refused on every platform, and so are two dots anywhere: "a..b" fails
    // although it names no folder. An empty name would pass, so Accept tests for that first.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

bool IsRegularFile(const std::string& path)
{
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // regular file.
    boost::system::error_code error;
    return fs::is_regular_file(path, error);
}

/// Why `file` is no map to import, naming it; empty when a raster driver reads it.
std::string MapFileRefusal(const LandweaveLib::File::HxFileName& file)
{
    const std::string path = file.GetNative();
    boost::system::error_code error;
    std::string reason;
    // The order picks the message: a missing file could not be read either, so existence is tested
    // first to give the more exact reason.
    if (!fs::exists(path, error))
        reason = "The file does not exist.";
    else if (std::string unreadable = LandweaveLib::IO::ReadFailureReason(path); !unreadable.empty())
        reason = unreadable + ".";
    else if (!LandweaveLib::MapData::GetRasterMapInfo(file).isValid)
        reason = "It is not a raster map that the system reads.";
    return reason.empty() ? reason : LandweaveLib::MapData::CannotLoadRasterMapText(file, reason);
}
} // namespace

HxImportMapPresenter::HxImportMapPresenter()
{
    m_NewLegend.SetLegendType(HxMapLegend::ECategoric);
    // One entry is made at the start, so that Accept has a legend to write even when the user
    // never opens the editor.
    m_NewLegend.CreateLegend({std::string()}, {0x00808080u});
}

HxImportMapPresenter::~HxImportMapPresenter() = default;

std::vector<std::string> HxImportMapPresenter::ListLegends() const
{
    std::vector<std::string> legends;
    if (m_LegendsFolder.empty())
        return legends;
    // Through the error code a folder that cannot be opened gives an empty list, and an error
    // while stepping ends the loop with the names found so far.
    boost::system::error_code error;
    fs::directory_iterator entry(m_LegendsFolder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
    {
        const fs::path& path = entry->path();
        // The comparison is case-sensitive: "soil.txt" is listed as "soil", while "soil.TXT" is
        // passed over.
        if (path.extension().string() == ".txt")
            legends.push_back(path.stem().string());
    }
    // A directory is read in no defined order. Sorting by bytes puts capitals first, so "Zone"
    // comes before "area".
    std::sort(legends.begin(), legends.end());
    return legends;
}

int HxImportMapPresenter::PresetLegendIndex(const std::vector<std::string>& legends) const
{
    if (m_LegendFile.IsNoFile())
        return -1;
    for (std::size_t i = 0; i < legends.size(); ++i)
        if (m_LegendFile == LandweaveLib::File::HxFileName::FromLocalName(ExistingLegendPath(legends[i])))
            return static_cast<int>(i);
    return -1;
}

int HxImportMapPresenter::InitialLegendIndex(const std::vector<std::string>& legends) const
{
    // A preset that is missing from the list gives -1 and not 0, so the dialog does not quietly
    // offer a different legend in its place.
    if (!m_LegendFile.IsNoFile())
        return PresetLegendIndex(legends);
    return legends.empty() ? -1 : 0;
}

// Reverses the stem taken in ListLegends. The suffix is appended and replaces nothing, so "a.b"
// becomes "a.b.txt".
std::string HxImportMapPresenter::ExistingLegendPath(const std::string& entry) const
{
    return (fs::path(m_LegendsFolder) / (entry + ".txt")).string();
}

bool HxImportMapPresenter::ReadExistingLegend(const std::string& entry, HxMapLegend& legend) const
{
    // Reading a missing legend would create it: only files that are there are read.
    const std::string path = ExistingLegendPath(entry);
    // An empty entry would lead to a file named just ".txt", so it is turned away before the path
    // is tested.
    return !entry.empty() && IsRegularFile(path) && legend.Read(path.c_str());
}

// A default Check stands for success. The only file written is the new legend's, and that is the
// last step, after all the other checks have passed.
HxImportMapPresenter::Check HxImportMapPresenter::Accept(const Fields& fields)
{
    if (fields.name.empty())
        return {"Please specify a name.", IDC_NAME};
    m_Name = fields.name;
    m_MapFile = fields.mapFile;
    if (m_MapFile.IsNoFile())
        return {"Please specify a map.", IDC_MAP};
    if (std::string refusal = MapFileRefusal(m_MapFile); !refusal.empty())
        return {refusal, IDC_MAP};
    m_LegendChoice = fields.legendChoice;
    if (fields.legendChoice == EExistingLegend)
    {
        if (fields.existingLegend.empty())
            return {"Please select a legend.", IDC_EXISTING_LEGEND};
        m_LegendFile =
            LandweaveLib::File::HxFileName::FromLocalName(ExistingLegendPath(fields.existingLegend));
        // Reading only proves that the file holds a usable legend. The object is dropped, and
        // m_LegendFile is what remains.
        HxMapLegend legend;
        if (!ReadExistingLegend(fields.existingLegend, legend))
            return {"Cannot read selected legend.", IDC_EXISTING_LEGEND};
        return {};
    }
    const std::string& name = fields.newLegendName;
    if (name.empty())
        return {"Please specify a legend.", IDC_NEW_LEGEND};
    if (!IsPlainFileName(name))
        return {"A legend name must not contain '/', '\\' or '..'.", IDC_NEW_LEGEND};
    // A missing legends folder is reported and not created.
    boost::system::error_code error;
    if (m_LegendsFolder.empty() || !fs::is_directory(m_LegendsFolder, error))
        return {"Cannot find directory '" + LandweaveLib::EscapeControlCharacters(m_LegendsFolder) + "'.",
                IDC_NEW_LEGEND};
    const std::string path = ExistingLegendPath(name);
    m_LegendFile = LandweaveLib::File::HxFileName::FromLocalName(path);
    // An existing legend is not overwritten. A file from an earlier Accept counts too, so
    // accepting the same new name again needs RemoveCreatedLegend first.
    if (IsRegularFile(path))
        return {"A legend with the name '" + name + "' already exists.", IDC_NEW_LEGEND};
    if (!m_NewLegend.Write(path.c_str()))
        return {"Cannot create file '" + LandweaveLib::EscapeControlCharacters(path) + "'.", IDC_NEW_LEGEND};
    m_CreatedLegend = true;
    return {};
}

void HxImportMapPresenter::RemoveCreatedLegend()
{
    // The choice is tested as well as the flag: a later Accept with an existing legend points
    // m_LegendFile at that legend, which must not be deleted.
    if (m_LegendChoice != ENewLegend || !m_CreatedLegend)
        return;
    boost::system::error_code error;
    fs::remove(m_LegendFile.GetString(), error);
    m_CreatedLegend = false;
}

bool HxImportMapPresenter::NeedsLoad(const LandweaveLib::File::HxFileName& file)
{
    if (file.IsNoFile())
    {
        // The question has a side effect: an empty field means that no map is wanted, so the held
        // one is released.
        m_Map.reset();
        return false;
    }
    // While no map is held this is true for any named file, so a file that failed to load is tried
    // again.
    return !(m_Map && m_Map->GetFileName() == file);
}

// Uses no member, so the dialog can run it inside the wait box and hand over the result afterwards
// with SetLoadedMap.
std::shared_ptr<HxMap> HxImportMapPresenter::LoadMap(const LandweaveLib::File::HxFileName& file,
                                                     std::string& error)
{
    std::shared_ptr<HxMap> map(
        LandweaveLib::MapData::LoadRasterMap(file, true, LandweaveLib::MapData::g_RasterMapDefaultType));
    // The error text is written only on failure, so the caller has to pass in an empty string to
    // tell the two outcomes apart.
    if (!map)
        error = "Cannot load raster map.";
    return map;
}

std::unique_ptr<HxLegendDataProvider> HxImportMapPresenter::MakeDataProvider() const
{
    if (!m_Map)
        return nullptr;
    // The intrusive_ptr is built with false, so it adds no reference of its own, and it releases
    // the layer when this block ends. The provider goes on without it.
    try
    {
        // The provider reads the map's cells, which the dialog keeps; the layer is only its maker.
        const boost::intrusive_ptr<HxLayer> layer(new HxRasterMapLayer(m_Map.get()), false);
        return std::unique_ptr<HxLegendDataProvider>(layer->GetLegendDataProvider(0));
    }
    catch (const std::invalid_argument&)
    {
        // A map for which no provider can be made is treated like no map at all: the caller gets
        // null.
        return nullptr;
    }
}
} // namespace LandweaveMFCUISDK::Dialogs
