/*
 * Runs the map log in passes driven by a simulation step callback. Connect marks a controller as
 * active, OnStepDone lets steps of that controller through, and WriteLog copies the shared
 * settings under one mutex while a second mutex keeps passes apart. At a log moment the
 * controller's map traversal calls the Visit methods, which export chosen maps through LogMap and
 * collect legend entries for raster maps. WriteLog then copies the legends, merges the entries
 * into the log file and reports the failures gathered by Tell in one message. The mask collection
 * file is written ahead of the maps in a pass, or on request.
 */
#include "HxXvcLogMapVisitor.h"

#include "LandweaveLib/HxFileFailureReason.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRegionMap.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <boost/filesystem/operations.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <cpl_error.h>

#include <algorithm>
#include <optional>

using LandweaveLib::File::ReplaceInvalidFileSystemCharacters;
namespace TimeUtil = LandweaveLib::TimeUtil;
namespace fs = boost::filesystem;

namespace
{
/// Whether `name` may stand as one folder below another: no separator and not "." or "..".
bool IsPathPart(const std::string& name)
{
    // Both separators are refused whatever the platform, so "a/b" and "a\b" fail alike, as does an
    // empty name. A name such as "..a" passes, because only the exact names "." and ".." are
    // excluded.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

xercesc::DOMElement* AppendElement(xercesc::DOMElement* parent, const char* name)
{
    using LandweaveLib::XML::HxXMLString;
    // The owner document creates the element and owns its memory, so callers get a plain pointer
    // that they must not delete and that is valid no longer than the document.
    xercesc::DOMElement* element =
        parent->getOwnerDocument()->createElement(HxXMLString(name).GetUnicodeForm());
    parent->appendChild(element);
    return element;
}

void SetAttribute(xercesc::DOMElement* element, const char* name, const std::string& value)
{
    using LandweaveLib::XML::HxXMLString;
    element->setAttribute(HxXMLString(name).GetUnicodeForm(), HxXMLString(value).GetUnicodeForm());
}

/// Writes a raster map of cell type T that holds no cells from a private copy read from the map's
/// own file: the model's map stays unloaded. Nothing for a map of another kind.
template <class T>
std::optional<bool> ExportUnloadedRaster(const HxMap& map, const LandweaveLib::File::HxFileName& target)
{
    // The cast doubles as the type test: it succeeds just for a raster map of cell type T, and
    // null makes the caller try the next type.
    const auto* raster = dynamic_cast<const LandweaveLib::MapData::HxRasterMap<T>*>(&map);
    if (raster == nullptr)
        return std::nullopt;
    LandweaveLib::MapData::HxRasterMap<T> copy(raster->GetType());
    copy.SetFileName(raster->GetFileName());
    // Load comes first and short-circuits, so a source that cannot be read gives false without the
    // target being touched.
    return copy.Load(true) && copy.Export(target);
}

template <class... T>
std::optional<bool> ExportAnyUnloadedRaster(const HxMap& map, const LandweaveLib::File::HxFileName& target)
{
    // Three states are needed: empty means that no type has matched yet, while true and false are
    // the result of a matching type. The fold below tests whether a value is present, not the
    // value itself, so a failed write also ends the search instead of being tried with another
    // type.
    std::optional<bool> exported;
    ((exported = exported ? exported : ExportUnloadedRaster<T>(map, target)), ...);
    return exported;
}

/// Writes `map` to `target`. A raster map whose cells are not in memory (an input map that nothing
/// has read yet) is read from its file for the write.
bool ExportMap(const HxMap& map, const LandweaveLib::File::HxFileName& target)
{
    // Both conditions matter: a map in memory may differ from its file and is exported as it
    // stands, and a map without storage has no file to read from.
    if (!map.IsLoaded() && map.HasPersistentStorage())
    {
        const std::optional<bool> exported =
            ExportAnyUnloadedRaster<unsigned char, short, unsigned short, int, unsigned int, float, double>(
                map, target);
        // An empty result means that the map is no raster of the listed cell types, a network map
        // for instance; it falls through to its own Export.
        if (exported)
            return *exported;
    }
    return map.Export(target);
}
std::string WriteFailureReason(const fs::path& path)
{
    return LandweaveLib::IO::WriteFailureReason(path.string());
}
} // namespace

HxXvcLogMapVisitor::HxXvcLogMapVisitor() = default;

HxXvcLogMapVisitor::~HxXvcLogMapVisitor()
{
    // The connections stay with their signals; the relay turns them into no-ops, after any pass
    // that runs now has ended.
    m_Relay.Cut();
}

HxXvcLogMapVisitor::Settings HxXvcLogMapVisitor::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Settings;
}

void HxXvcLogMapVisitor::SetSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings = settings;
}

void HxXvcLogMapVisitor::SetLegendsFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LegendsFolder = folder;
}

bool HxXvcLogMapVisitor::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Active;
}

bool HxXvcLogMapVisitor::Connect(HxModelController& controller)
{
    // Disconnect takes m_Mutex itself and the mutex is not recursive, so it has to run before the
    // lock below.
    Disconnect();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Controller = &controller;
    const fs::path mask = fs::path(m_Settings.logFile).parent_path() / HxXvcLogFile::MaskCollectionFileName;
    boost::system::error_code error;
    // The mask file is due when it is absent or when the log file differs from that of the last
    // pass. With "a/x.log" logged last and "a/y.log" set now, it is written again even though "a"
    // already holds one. Without a log file there is no folder to write to, so nothing is due.
    m_MaskDue = !m_Settings.logFile.empty() &&
                (!fs::is_regular_file(mask, error) || m_Settings.logFile != m_PassLogFile);
    // The relay hands back the connection for this controller, which Attach may have made earlier.
    // Logging counts as active only if that connection is live.
    m_Active = m_Relay.ConnectionOf(controller).connected();
    m_Reconnected = true;
    return m_Active;
}

void HxXvcLogMapVisitor::Attach(HxModelController& controller)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Relay.ConnectionOf(controller);
}

void HxXvcLogMapVisitor::Disconnect()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Clearing the flag is what stops the logging: OnStepDone tests it before each pass. A pass
    // already under way works on its own copies and runs to its end.
    m_Active = false;
    m_Controller = nullptr;
    m_Relay.ForgetCutConnections();
}

void HxXvcLogMapVisitor::Clear()
{
    // Called before the lock for the same reason as in Connect. The time format, the turn-off
    // choice and the legends folder are kept.
    Disconnect();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.maps.clear();
    m_Settings.logFile.clear();
    m_Settings.simulationName.clear();
    m_Settings.moments.clear();
}

void HxXvcLogMapVisitor::OnStepDone(HxModelController* controller, boost::posix_time::ptime time,
                                    HxModelController::ComputationPhase phase)
{
    {
        // The lock ends with this block because WriteLog locks m_Mutex again. The controller is
        // compared as well as the flag, since connections to earlier controllers may still deliver
        // steps.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Active || m_Controller != controller)
            return;
    }
    WriteLog(time, phase);
}

std::string HxXvcLogMapVisitor::TimeText(boost::posix_time::ptime time, int timeFormat)
{
    std::string text = TimeUtil::ConvertTimeToString(time, timeFormat == 0   ? TimeUtil::TimeFormatYear
                                                           : timeFormat == 1 ? TimeUtil::TimeFormatDate
                                                                             : TimeUtil::TimeFormatDateTime);
    // A colon is not allowed in Windows file names, and this text becomes part of one: 10:30:00
    // turns into 10_30_00.
    std::replace(text.begin(), text.end(), ':', '_');
    return text;
}

void HxXvcLogMapVisitor::WriteLog(boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
{
    // Locks are taken in the order m_PassMutex, then m_Mutex. Code that holds m_Mutex must not
    // wait for m_PassMutex, or the two threads could block each other.
    std::lock_guard<std::mutex> pass(m_PassMutex);
    HxModelController* controller = nullptr;
    std::string legendsFolder;
    bool maskDue = false;
    bool reconnected = false;
    {
        // The lock covers only the copying, so the window thread can read and change settings
        // while files are being written. The two flags are consumed here; a Connect during the
        // pass sets them again for the next one.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ActiveSettings = m_Settings;
        controller = m_Controller;
        legendsFolder = m_LegendsFolder;
        m_PassLogFile = m_Settings.logFile;
        maskDue = m_MaskDue;
        m_MaskDue = false;
        reconnected = m_Reconnected;
        m_Reconnected = false;
    }
    // A failure is told once a run: a run starts with logging switched on or with a reset.
    if (reconnected || phase == HxModelController::EReset)
        m_Reported.clear();
    // A pass that ended in an exception can leave its failures behind, so the list is emptied at
    // the start as well as after the message.
    m_Failures.clear();
    // This stands outside the moment test below: a due mask file is written by the first pass
    // after Connect, whether or not its time is a log moment.
    if (maskDue && controller != nullptr)
        for (const std::string& failure : WriteMaskCollectionFile(controller, m_ActiveSettings.logFile))
            Tell(failure, failure);
    const std::vector<boost::posix_time::ptime>& moments = m_ActiveSettings.moments;
    // The time must equal a moment exactly; a step that falls between two moments logs nothing.
    // The simulation name becomes a folder, hence the path check.
    if (controller != nullptr && std::find(moments.begin(), moments.end(), time) != moments.end() &&
        !m_ActiveSettings.logFile.empty() && IsPathPart(m_ActiveSettings.simulationName))
    {
        m_TimeSuffix = "_" + TimeText(time, m_ActiveSettings.timeFormat);
        m_Entries.clear();
        std::size_t count = 0;
        // The number of chosen maps over all blocks is the length of the progress bar: blocks with
        // 2 and 3 chosen maps give 5 steps.
        for (const auto& block : m_ActiveSettings.maps)
            count += block.second.size();
        LandweaveSDK::HxSimulationProgress progress = controller->m_Progress;
        progress.Reset("Logging maps", static_cast<std::int32_t>(count), "");
        m_Progress = &progress;
        try
        {
            controller->TraverseMaps(*this);
        }
        catch (...)
        {
            // m_Progress points to a local object, so it is reset before the exception leaves this
            // scope. The entries gathered so far are not merged into the log file in that case.
            m_Progress = nullptr;
            progress.Completed();
            throw;
        }
        m_Progress = nullptr;
        progress.Completed();

        // Entries come from raster maps with a legend name. A pass that stored nothing but network
        // maps leaves the log file and the legends folder alone.
        if (!m_Entries.empty())
        {
            const fs::path folder = fs::path(m_ActiveSettings.logFile).parent_path();
            const fs::path legends = folder / "Legends";
            boost::system::error_code error;
            fs::create_directories(legends, error);
            for (const auto& entry : m_Entries)
            {
                const fs::path copy = legends / (entry.first + ".txt");
                const fs::path original = fs::path(legendsFolder) / (entry.first + ".txt");
                // An existing copy is never overwritten, so a legend is copied once and changes
                // made to it beside the log survive later passes.
                if (!legendsFolder.empty() && !fs::exists(copy, error) &&
                    fs::is_regular_file(original, error))
                {
                    // A legend that cannot be copied leaves the map without colours in the
                    // comparison program; the log stays useful, and the user is told.
                    try
                    {
                        LandweaveLib::IO::HxCopyFile(original, copy);
                    }
                    catch (const std::exception& failure)
                    {
                        Tell(copy.string(), "The legend '" + copy.string() + "': " + failure.what());
                    }
                }
            }
            if (!HxXvcLogFile::Merge(m_ActiveSettings.logFile, m_Entries))
                Tell(m_ActiveSettings.logFile,
                     "The log file '" + m_ActiveSettings.logFile + "': " +
                         WriteFailureReason(fs::path(m_ActiveSettings.logFile)));
        }
    }
    if (!m_Failures.empty())
    {
        std::string text = "These maps could not be logged:";
        for (const std::string& failure : m_Failures)
            text += "\n" + failure;
        text += "\nThe run goes on; what could not be written gets no line in the log file, and the maps "
                "and lines logged before stay.";
        m_Failures.clear();
        LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    }
    // Any pass at or after the latest moment switches logging off, even if its own time is not a
    // log moment. With moments 2000 and 2010, a first pass at 2011 logs no map and still ends the
    // logging. The empty test must come first, as max_element would return the end iterator.
    if (m_ActiveSettings.turnOffAfterLastMoment && !moments.empty() &&
        time >= *std::max_element(moments.begin(), moments.end()))
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The window thread may have connected another controller while this pass was writing;
        // that connection must stay active.
        if (m_Controller == controller)
            m_Active = false;
    }
}

void HxXvcLogMapVisitor::Visit(HxNetworkMapElement& element)
{
    LogMap(element, ".shp");
}

void HxXvcLogMapVisitor::Visit(HxRasterMapElement& element)
{
    const std::string file = LogMap(element, ".rst");
    if (file.empty())
        return;
    // The legend's name: its file name up to the first '.'.
    std::string legend = fs::path(element.GetLegendFile()).filename().string();
    // A name such as "landuse.v2.txt" gives "landuse"; without a dot the whole name is kept, and a
    // name that starts with a dot gives nothing, so the map is stored but gets no entry.
    legend = ReplaceInvalidFileSystemCharacters(legend.substr(0, legend.find('.')));
    if (legend.empty())
        return;
    const std::string block = ReplaceInvalidFileSystemCharacters(element.GetModelBlock()->GetXmlID());
    // Entries use backslashes on each platform, as in "Block\Run\Landuse_2010.rst", relative to
    // the log file's folder. The block name is cleaned in the same way as in LogMap, so that the
    // entry matches the folder on disk.
    m_Entries[legend].insert(block + "\\" + m_ActiveSettings.simulationName + "\\" + file);
}

std::string HxXvcLogMapVisitor::LogMap(const HxMapElement& element, const std::string& extension)
{
    const HxElementaryModelBlock* block = element.GetModelBlock();
    if (block == nullptr)
        return std::string();
    // The lookup uses the raw block ID, as the settings do; the cleaned form below serves for the
    // folder alone.
    const auto chosen = m_ActiveSettings.maps.find(block->GetXmlID());
    if (chosen == m_ActiveSettings.maps.end() || chosen->second.count(element.GetID()) == 0)
        return std::string();
    const std::string folder = ReplaceInvalidFileSystemCharacters(block->GetXmlID());
    if (!IsPathPart(folder))
        return std::string();
    // The suffix already carries its underscore: "Landuse", "_2010" and ".rst" give
    // "Landuse_2010.rst".
    const std::string file =
        ReplaceInvalidFileSystemCharacters(element.GetDisplayName()) + m_TimeSuffix + extension;
    const fs::path path =
        fs::path(m_ActiveSettings.logFile).parent_path() / folder / m_ActiveSettings.simulationName / file;
    const std::string label = block->GetXmlID() + " - " + element.GetDisplayName();
    std::string failure;
    boost::system::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        failure = "'" + path.parent_path().string() + "': " + error.message();
    else
    {
        // Clears GDAL's last error, so that an error found after the export does not stem from an
        // earlier call.
        CPLErrorReset();
        if (!ExportMap(element.GetMap(), LandweaveLib::File::HxFileName(path)))
            failure = "'" + path.string() + "': " + WriteFailureReason(path);
    }
    // Progress advances for a failed map too, because the total counts chosen maps and not written
    // ones.
    if (m_Progress != nullptr)
        m_Progress->Next(label);
    // A map that was not written gets no line in the log; it is named once a run.
    if (!failure.empty())
    {
        Tell(label, label + ": " + failure);
        return std::string();
    }
    return file;
}

void HxXvcLogMapVisitor::Tell(const std::string& key, const std::string& line)
{
    // The insertion succeeds just once per key until WriteLog empties the set, so a map that fails
    // at ten moments of a run is reported at the first.
    if (m_Reported.insert(key).second)
        m_Failures.push_back(line);
}

std::vector<std::string> HxXvcLogMapVisitor::WriteMaskCollectionFile()
{
    HxModelController* controller = nullptr;
    std::string logFile;
    {
        // Pointer and path are copied together, and the lock is released before the slow export of
        // region maps.
        std::lock_guard<std::mutex> lock(m_Mutex);
        controller = m_Controller;
        logFile = m_Settings.logFile;
    }
    if (logFile.empty())
        return {};
    return WriteMaskCollectionFile(controller, logFile);
}

// Static, working on its arguments alone, so that a pass can call it with the copies it took and
// without holding m_Mutex.
std::vector<std::string> HxXvcLogMapVisitor::WriteMaskCollectionFile(HxModelController* controller,
                                                                     const std::string& logFile)
{
    std::vector<std::string> failures;
    const fs::path folder = fs::path(logFile).parent_path();
    const fs::path file = folder / HxXvcLogFile::MaskCollectionFileName;
    boost::system::error_code error;
    // The old file goes first: if no region map can be stored, nothing is saved below, and a stale
    // collection must not remain.
    fs::remove(file, error);
    fs::create_directories(folder, error);

    LandweaveLib::IO::HxXmlFile xml;
    if (!xml.NewFile(LandweaveLib::File::HxFileName(file), "maskcollection", "") || xml.GetRoot() == nullptr)
    {
        failures.push_back("The mask file '" + file.string() + "': it cannot be made.");
        return failures;
    }
    xercesc::DOMElement* root = xml.GetRoot();
    SetAttribute(root, "version", "0");
    if (controller == nullptr)
        return failures;

    bool anyMask = false;
    for (HxElementaryModelBlock* block : controller->GetElementaryModelBlocks())
    {
        if (std::string(block->GetTypeName()) != "RegionBlock")
            continue;
        // The cast yields null both for a missing port and for a port of another value type, so
        // one test covers both.
        const auto* port =
            dynamic_cast<const HxOutputPort<LandweaveLib::HxRegionMap>*>(block->GetOutputPort("RegionMap"));
        if (port == nullptr)
            continue;
        const LandweaveLib::HxRegionMap& regions = port->GetValue();
        const fs::path source = regions.GetMap().GetFileName().GetPath();
        const std::string name = source.filename().string();
        if (!IsPathPart(name))
            continue;
        const fs::path target = folder / name;
        // A region map that already lies in the log's folder is its own copy.
        const bool same = fs::exists(target, error) && fs::equivalent(source, target, error);
        if (!same && !regions.GetMap().Export(LandweaveLib::File::HxFileName(target)))
        {
            failures.push_back("The region map of '" + block->GetXmlID() + "': '" + target.string() +
                               "': " + WriteFailureReason(target));
            // A region map that could not be stored gets no mask element, as it would name a
            // missing file; the other blocks go on.
            continue;
        }

        std::string displayName = block->GetXmlID();
        std::replace(displayName.begin(), displayName.end(), '_', ' ');
        xercesc::DOMElement* mask = AppendElement(root, "mask");
        SetAttribute(mask, "basemappath", name);
        SetAttribute(mask, "displayname", displayName);
        SetAttribute(mask, "mergeregions", "0");
        xercesc::DOMElement* selected = AppendElement(mask, "selectedregions");
        // The upper bound is included: 3 regions select the values 0, 1, 2 and 3.
        for (int value = 0; value <= regions.NRegions(); ++value)
            SetAttribute(AppendElement(selected, "value"), "value", std::to_string(value));
        anyMask = true;
    }
    // The document exists in memory until this save, so without a stored region map no file
    // appears.
    if (anyMask && !xml.SaveFile())
        failures.push_back("The mask file '" + file.string() + "': " + xml.GetSaveError());
    return failures;
}
