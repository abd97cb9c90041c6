#include "ParceliaModel/HxParceliaModelBlock.h"

#include "ParceliaModel/HxParceliaInputFiles.h"
#include "ParceliaModel/HxParceliaRunRecord.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/port/HxTemporaryName.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxParameterValueSpecialisations.h"
#include "LandweaveSDK/ModelUtil.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxFileIdentity;

namespace fs = boost::filesystem;

namespace Parcelia
{

namespace
{
// The name under which the block's own errors report where they were raised.
const char* const ParceliaBlockSource = "ParceliaModelBlock";

const char* const TypeName = "ParceliaModelBlock";
const char* const LibraryName = "ParceliaModel.dll";

// The allocation program and the folder of its input-file templates, both in the program's folder.
const char* const ProgramName = "Parcelia";
const char* const TemplateFolderName = "templates";

const char* const LandSystemsWord = "land systems";

// The description of a map among the block's external file names, after the variable's XML id and
// "_", as raster-map parameters describe theirs.
const char* const MapFileDescription = "map";

// The text files `HxParceliaInputFiles::Write` writes and the program reads by these names.
const char* const InputTextFiles[] = {"allow.txt",  "main.1",     "demand.in1",    "neighmat.txt",
                                      "alloc1.reg", "alloc2.reg", "lusmatrix.txt", "lusconv.txt"};
const char* const InitialMapFileName = "cov_all.0.asc";

const char* const KeptMapsMessage = "the inputs are those of the last run: its maps are kept";

std::string YearMapName(int year)
{
    return "cov_all." + std::to_string(year) + ".asc";
}

// Whether `name` is `prefix`, a number in decimal and `suffix`.
bool NumberedName(const std::string& name, const std::string& prefix, const std::string& suffix)
{
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

// Whether `name` occurs in `text` as a word of its own: not within a longer name.
bool NamesWord(const std::string& text, const std::string& name)
{
    const auto before = [](char c)
    {
        return c == '\n' || c == ' ' || c == '\'' || c == '"' || c == '(';
    };
    const auto after = [](char c)
    {
        return c == '\n' || c == ' ' || c == '\'' || c == '"' || c == ':' || c == ',' || c == ')' || c == ';';
    };
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    {
        const std::size_t end = at + name.size();
        // A sentence may end with the name.
        const bool ends = end == text.size() || after(text[end]) ||
                          (text[end] == '.' && (end + 1 == text.size() || after(text[end + 1])));
        if ((at == 0 || before(text[at - 1])) && ends)
            return true;
    }
    return false;
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    if (a == b)
        return true;
    boost::system::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

} // namespace

HxParceliaModelBlock::HxParceliaModelBlock(const std::string& xmlId)
    : Wrapper(xmlId), m_FirstStep(true),
      m_SimulationName("SimulationName", *this, OutputPort, NoInterfacePort, std::string()),
      m_InitialLandSystemMap("InitialLandSystemMap", *this, OutputPort, NoInterfacePort, HxFileName()),
      m_LandSystemServices("LandSystemServices", *this, OutputPort, InterfacePort,
                           std::vector<HxLandSystemService>()),
      m_LandSystems("LandSystems", *this, OutputPort, NoInterfacePort, std::vector<std::string>()),
      m_RegionMap("RegionMap", *this, OutputPort, InterfacePort, HxFileName()),
      m_MainSettings("MainSettings", *this, OutputPort, InterfacePort, HxMainParceliaSettings()),
      m_SuitabilityLayers("SuitabilityLayers", *this, OutputPort, InterfacePort,
                          std::vector<HxSuitabilityLayer>()),
      m_ExclusionLayers("ExclusionLayers", *this, OutputPort, InterfacePort, std::vector<HxExclusionLayer>()),
      m_AreaRestrictionLayers("AreaRestrictionLayers", *this, OutputPort, InterfacePort,
                              std::vector<HxAreaRestrictionLayer>()),
      m_SelectedExclusionLayer("SelectedExclusionLayer", *this, OutputPort, InterfacePort, 0),
      m_LUSOrder("LUSOrder", *this, OutputPort, InterfacePort, std::vector<std::vector<double>>()),
      m_LUSConversion("LUSConversion", *this, OutputPort, InterfacePort, std::vector<std::vector<int>>()),
      m_ElasticityParameters("ElasticityParameters", *this, OutputPort, InterfacePort, std::vector<double>()),
      m_ConversionMatrix("ConversionMatrix", *this, OutputPort, InterfacePort,
                         std::vector<std::vector<int>>()),
      m_SampleSettings("SampleSettings", *this, OutputPort, InterfacePort, HxSampleSettings()),
      m_NeighborhoodWeights("NeighborhoodWeights", *this, OutputPort, InterfacePort, std::vector<double>()),
      m_ContributingLUs("ContributingLUs", *this, OutputPort, InterfacePort, std::vector<std::vector<int>>()),
      m_Neighborhoods("Neighborhoods", *this, OutputPort, InterfacePort, std::vector<std::vector<double>>()),
      m_SuitabilityRegressionParameters("SuitabilityRegressionParameters", *this, OutputPort, InterfacePort,
                                        std::vector<std::vector<double>>()),
      m_Demand("Demand", *this, OutputPort, InterfacePort, std::vector<std::vector<double>>()),
      m_FinalLandUseMapFilename("FinalLandUseMapFilename", *this, HxFileName())
{
}

HxParceliaModelBlock::~HxParceliaModelBlock() = default;

int HxParceliaModelBlock::GetVersion() const
{
    return 1;
}

const char* HxParceliaModelBlock::GetTypeName() const
{
    return TypeName;
}

const char* HxParceliaModelBlock::GetLibraryName() const
{
    return LibraryName;
}

void HxParceliaModelBlock::CheckDimensionsForTransitory() const
{
    const std::size_t landSystems = m_LandSystems.GetValue().size();
    const std::size_t services = m_LandSystemServices.GetValue().size();
    const std::size_t suitabilityLayers = m_SuitabilityLayers.GetValue().size();

    ModelUtil::CheckVectorSize(m_ElasticityParameters.GetValue(), landSystems,
                               m_ElasticityParameters.GetXmlID(), LandSystemsWord);
    ModelUtil::CheckMatrixSize(m_ConversionMatrix.GetValue(), landSystems, landSystems,
                               m_ConversionMatrix.GetXmlID(), LandSystemsWord, LandSystemsWord);
    ModelUtil::CheckMatrixSize(m_LUSConversion.GetValue(), landSystems, services, m_LUSConversion.GetXmlID(),
                               LandSystemsWord, "land system services");
    ModelUtil::CheckMatrixSize(m_LUSOrder.GetValue(), landSystems, services, m_LUSOrder.GetXmlID(),
                               LandSystemsWord, "land system services");
    ModelUtil::CheckRowCount(m_Neighborhoods.GetValue(), landSystems, m_Neighborhoods.GetXmlID(),
                             LandSystemsWord);
    ModelUtil::CheckMatrixSize(m_SuitabilityRegressionParameters.GetValue(), landSystems,
                               suitabilityLayers + 1, m_SuitabilityRegressionParameters.GetXmlID(),
                               LandSystemsWord, "regression parameters");
}

void HxParceliaModelBlock::CheckDimensionsForAccumulating() const {}

void HxParceliaModelBlock::ComputeTransitoryVariables(boost::posix_time::ptime time)
{
    // The first computation after construction is the one at the start time, whose land-system map
    // is the initial one: there is nothing to allocate yet.
    if (m_FirstStep)
    {
        m_FirstStep = false;
        return;
    }
    Wrapper::ComputeTransitoryVariables(time);
}

LandweaveLib::File::HxFileNameCollection HxParceliaModelBlock::GetExternalFileNames() const
{
    LandweaveLib::File::HxFileNameCollection files;
    for (const HxParam<HxFileName>* map : {&m_InitialLandSystemMap, &m_RegionMap})
        files.AddItem(map->GetXmlID() + "_" + MapFileDescription, map->GetValue());
    files.Add(Wrapper::GetExternalFileNames());
    return files;
}

void HxParceliaModelBlock::SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files,
                                                HxInterfacePortMediator& mediator)
{
    Wrapper::SetExternalFileNames(files, mediator);
    for (HxParam<HxFileName>* map : {&m_InitialLandSystemMap, &m_RegionMap})
        if (LandweaveLib::MapData::TakeRasterMapFile(files, map->GetXmlID() + "_" + MapFileDescription,
                                                     map->GetValue()))
            RefreshInterfacePort(map->GetXmlID(), mediator);
}

HxParceliaInputValues HxParceliaModelBlock::InputValues() const
{
    HxParceliaInputValues values;
    values.InitialLandSystemMap = m_InitialLandSystemMap.GetValue();
    values.LandSystemServices = m_LandSystemServices.GetValue();
    values.LandSystems = m_LandSystems.GetValue();
    values.RegionMap = m_RegionMap.GetValue();
    values.MainSettings = m_MainSettings.GetValue();
    values.SuitabilityLayers = m_SuitabilityLayers.GetValue();
    values.ExclusionLayers = m_ExclusionLayers.GetValue();
    values.AreaRestrictionLayers = m_AreaRestrictionLayers.GetValue();
    values.SelectedExclusionLayer = m_SelectedExclusionLayer.GetValue();
    values.LUSOrder = m_LUSOrder.GetValue();
    values.LUSConversion = m_LUSConversion.GetValue();
    values.ElasticityParameters = m_ElasticityParameters.GetValue();
    values.ConversionMatrix = m_ConversionMatrix.GetValue();
    values.NeighborhoodWeights = m_NeighborhoodWeights.GetValue();
    values.ContributingLUs = m_ContributingLUs.GetValue();
    values.Neighborhoods = m_Neighborhoods.GetValue();
    values.SuitabilityRegressionParameters = m_SuitabilityRegressionParameters.GetValue();
    values.Demand = m_Demand.GetValue();
    return values;
}

void HxParceliaModelBlock::WriteInputFiles()
{
    const HxParceliaInputValues values = InputValues();
    const fs::path folder = GetWorkingDirectory();
    ++m_Step;
    // Maps are converted in the folder that the run holds, which stays the same from step to step
    // whatever the working-data mode: what a killed conversion left there is removed by the next
    // run before it converts anything, also when that run fails.
    const HxFileName workFolder = GetWorkFolder();
    const fs::path conversions = workFolder.IsNoFile() ? folder : fs::path(workFolder.GetNative());
    if (!conversions.empty() && m_CleanConversionFolders.insert(conversions.string()).second)
        HxParceliaInputFiles::RemoveStaleConversions(conversions);
    RemoveLeftoversOfEndedSteps();
    // A step looks at every file once: others may have changed any since the step before.
    m_Files.digests.NewLook();
    // The copies of maps that an earlier process converted are known by the record of its run, so
    // that a map that stays as it was is not converted again in every new process.
    if (!folder.empty())
        if (const std::optional<HxParceliaRunRecord> record = ReadRecord(folder))
            for (const HxParceliaRunRecord::File& input : record->Inputs())
                if (input.convertedFrom)
                    m_Files.TakeConversion((folder / input.name).string(), input.digest,
                                           input.convertedFrom->path, input.convertedFrom->digest);
    HxParceliaInputFiles(GetInputTemplateDirectory(), folder, &CopyScratchFile, &m_Files, conversions)
        .Write(values);
    RemoveLeftovers(folder);
}

void HxParceliaModelBlock::RemoveLeftovers(const fs::path& folder)
{
    // Once a run per folder: the run holds the work folder, so no other write of these files can be
    // under way, and a write that a killed run left half done has its temporary file still there.
    if (folder.empty() || !m_CleanFolders.insert(folder.string()).second)
        return;
    std::vector<std::string> names = InputFileNames();
    const std::vector<std::string> outputs = OutputFileNames();
    names.insert(names.end(), outputs.begin(), outputs.end());
    names.push_back(HxParceliaRunRecord::FileName);
    LandweaveLib::IO::RemoveStaleTemporaries(folder.string(), names);
}

void HxParceliaModelBlock::RemoveLeftoversOfEndedSteps()
{
    // The folders of ended steps are never worked in again: what a killed run left there, the
    // program's half-written maps among it, is removed by a later one. The run's claim on the work
    // folder keeps other processes' runs out of it; the folders this process's blocks work in are
    // left.
    const HxFileName workFolder = GetWorkFolder();
    const std::uint64_t action = LandweaveSDK::HxCallback::CurrentAction();
    if (m_WorkingDataMode.GetValue() != TimeStampedSubdirectory || workFolder.IsNoFile() ||
        (m_SweptWorkFolder == workFolder.GetNative() && m_SweptAction == action))
        return;
    m_SweptWorkFolder = workFolder.GetNative();
    m_SweptAction = action;
    const std::size_t around =
        2 + LandweaveLib::IO::TemporarySuffixLength + std::strlen(LandweaveLib::IO::TemporaryEnding);
    for (const fs::path& step : EndedStepFolders(workFolder))
    {
        std::vector<std::string> targets;
        boost::system::error_code error;
        for (fs::directory_iterator entry(step, error), end; !error && entry != end; entry.increment(error))
        {
            const std::string name = entry->path().filename().string();
            if (name.size() <= around)
                continue;
            const std::string target = name.substr(1, name.size() - around);
            if (LandweaveLib::IO::IsTemporaryName(name, target) && IsStepFileName(target))
                targets.push_back(target);
        }
        if (!targets.empty())
            LandweaveLib::IO::RemoveStaleTemporaries(step.string(), targets);
    }
}

bool HxParceliaModelBlock::IsStepFileName(const std::string& name) const
{
    for (const char* text : InputTextFiles)
        if (name == text)
            return true;
    if (name == HxParceliaRunRecord::FileName || name == "region.asc" ||
        NumberedName(name, "cov_all.", ".asc") || NumberedName(name, "sc1gr", ".fil.asc") ||
        NumberedName(name, "arearestr", ".fil.asc"))
        return true;
    // A step that took an exclusion layer for its region map copied it under the layer's file name.
    for (const HxExclusionLayer& layer : m_ExclusionLayers.GetValue())
        if (!layer.Filename.IsNoFile() && fs::path(layer.Filename.GetNative()).filename().string() == name)
            return true;
    return false;
}

void HxParceliaModelBlock::CopyScratchFile(const fs::path& source, const fs::path& destination)
{
    LandweaveLib::IO::HxCopyFile(source, destination, LandweaveLib::IO::Durability::Scratch);
}

void HxParceliaModelBlock::ReadOutput()
{
    const int years = HxParceliaInputFiles::YearSpan(m_MainSettings.GetValue());
    m_FinalLandUseMapFilename.GetValue() = HxFileName(GetWorkingDirectory() / YearMapName(years));
}

std::vector<std::string> HxParceliaModelBlock::InputFileNames() const
{
    std::vector<std::string> names(std::begin(InputTextFiles), std::end(InputTextFiles));
    for (std::size_t i = 0; i < m_SuitabilityLayers.GetValue().size(); ++i)
        names.push_back(HxParceliaInputFiles::SuitabilityFileName(i));
    const std::size_t restrictions = m_AreaRestrictionLayers.GetValue().size();
    for (std::size_t j = 0; j <= restrictions; ++j)
        names.push_back(HxParceliaInputFiles::AreaRestrictionFileName(j));
    names.push_back(GetRegionFileName());
    names.push_back(InitialMapFileName);
    return names;
}

std::vector<std::string> HxParceliaModelBlock::OutputFileNames() const
{
    const int years = HxParceliaInputFiles::YearSpan(m_MainSettings.GetValue());
    std::vector<std::string> names;
    for (int year = 1; year <= years; ++year)
        names.push_back(YearMapName(year));
    return names;
}

void HxParceliaModelBlock::DoReset(boost::posix_time::ptime time)
{
    // A run from the start looks at every file afresh.
    m_KnownRecord.reset();
    m_Files = HxParceliaInputFiles::Memory(m_FileClock);
    m_CleanFolders.clear();
    m_CleanConversionFolders.clear();
    m_SweptWorkFolder.clear();
    Wrapper::DoReset(time);
}

void HxParceliaModelBlock::RunModel()
{
    const fs::path folder = GetWorkingDirectory();
    if (folder.empty())
    {
        Wrapper::RunModel();
        return;
    }
    if (HxRunStop::IsRequested())
        throw HxRunStopped();
    const fs::path program = GetExecutablePath();
    const std::vector<std::string> arguments = GetArguments();
    const std::vector<std::string> inputs = InputFileNames();
    const std::vector<std::string> outputs = OutputFileNames();
    LandweaveLib::IO::HxFileDigests* digests = &m_Files.digests;
    const HxParceliaRunRecord step =
        HxParceliaRunRecord::Describe(folder, program, arguments, inputs, digests);

    if (step.Readable())
    {
        if (const std::optional<HxParceliaRunRecord> kept = KeepLastRun(folder, step, outputs))
        {
            m_LastRunFolder = folder;
            TellKeptRun(*kept, program);
            return;
        }
    }

    HxParceliaRunRecord::Remove(folder);
    std::vector<std::string> lines;
    try
    {
        lines = RunProgram(program, arguments, folder);
    }
    catch (HxException& error)
    {
        NameMapCopies(error);
        throw;
    }
    // The program has written its maps, and the files may have changed while it ran.
    m_Files.digests.NewLook();
    m_LastRunFolder = folder;
    // Only a run whose inputs stayed as they were while it ran is known to have made its maps from
    // them.
    HxParceliaRunRecord done = HxParceliaRunRecord::Describe(folder, program, arguments, inputs, digests);
    TakeConversions(done, folder);
    done.SetMessages(lines);
    if (done.SameRunAs(step) && done.TakeOutputs(folder, outputs, digests))
        done.Write(folder);
    // The user has just read these lines as the program wrote them.
    m_ToldRun = done;
    m_ToldAction = LandweaveSDK::HxCallback::CurrentAction();
}

std::optional<HxParceliaRunRecord> HxParceliaModelBlock::ReadRecord(const fs::path& folder)
{
    // A step reads the record that the step before wrote or read: while the file stays as it was
    // then, what was read of it holds.
    const std::string path = (folder / HxParceliaRunRecord::FileName).string();
    const std::optional<HxFileIdentity> before = HxFileIdentity::Of(path, false);
    if (m_KnownRecord && m_KnownRecord->path == path &&
        (m_KnownRecord->asRead.Shows(before) ||
         (m_KnownRecord->step == m_Step && m_KnownRecord->identity == before)))
        return m_KnownRecord->record;
    LandweaveLib::IO::HxFileAsRead asRead(m_FileClock);
    std::string refusal;
    std::optional<HxParceliaRunRecord> record = HxParceliaRunRecord::Read(folder, &refusal);
    const std::optional<HxFileIdentity> after = HxFileIdentity::Of(path, false);
    if (asRead.End(before, after))
        m_KnownRecord = KnownRecord{path, asRead, record, after, m_Step};
    else
        m_KnownRecord.reset();
    // Without a word the user would wonder why an unchanged project runs the program again.
    if (!refusal.empty())
    {
        LandweaveSDK::HxCallback::ReportMessage(GetXmlID(), "the record of the last run '" + path +
                                                                "' cannot be read: " + refusal +
                                                                "; its maps are not kept");
        LandweaveSDK::HxCallback::MessagesTold();
    }
    return record;
}

bool HxParceliaModelBlock::TakeConversions(HxParceliaRunRecord& record, const fs::path& folder) const
{
    return record.TakeConversions(
        [&](const HxParceliaRunRecord::File& input) -> std::optional<HxParceliaRunRecord::Source>
        {
            const auto from = m_Files.ConvertedFrom((folder / input.name).string(), input.digest);
            if (!from)
                return std::nullopt;
            return HxParceliaRunRecord::Source{from->first, from->second};
        });
}

void HxParceliaModelBlock::NameMapCopies(HxException& error) const
{
    std::vector<HxParceliaInputFiles::MapCopy> maps;
    try
    {
        maps = HxParceliaInputFiles::MapCopies(InputValues());
    }
    catch (const HxException&)
    {
        // Values that name no maps to hand over leave the failure as it is.
        return;
    }
    // The program names a map by its copy in its lines, which follow the command on the first line
    // of the failure, where the region map's copy is an argument.
    const std::string message = error.m_Message;
    const std::size_t lines = message.find('\n');
    if (lines == std::string::npos)
        return;
    const std::string said = message.substr(lines);
    std::string named;
    for (const HxParceliaInputFiles::MapCopy& map : maps)
    {
        const std::string copy = LandweaveLib::EscapeControlCharacters(map.copy);
        if (NamesWord(said, copy))
            named += "\n" + copy + " is the copy of " +
                     LandweaveLib::EscapeControlCharacters(map.given.GetNative()) + ", " + map.shown + ".";
    }
    error.m_Message += named;
}

void HxParceliaModelBlock::SetFileClock(LandweaveLib::IO::HxFileClock clock)
{
    m_FileClock = std::move(clock);
    m_Files.digests.SetClock(m_FileClock);
}

void HxParceliaModelBlock::TellKeptRun(const HxParceliaRunRecord& kept, const fs::path& program)
{
    // The steps of an action keep the maps that its first step made or kept: what the program said
    // of them is told once in the action, not at every step. The user reads each action's lines
    // apart, so an action that keeps the maps of a run made before it tells that run's lines.
    const std::uint64_t action = LandweaveSDK::HxCallback::CurrentAction();
    if (m_ToldRun && *m_ToldRun == kept && m_ToldAction == action)
        return;
    LandweaveSDK::HxCallback::ReportMessage(GetXmlID(), KeptMapsMessage);
    const std::string source = LandweaveSDK::HxCallback::KeptRunSource(program.filename().string());
    for (const std::string& line : kept.Messages())
        LandweaveSDK::HxCallback::ReportMessage(source, line);
    LandweaveSDK::HxCallback::MessagesTold();
    m_ToldRun = kept;
    m_ToldAction = action;
}

std::optional<HxParceliaRunRecord> HxParceliaModelBlock::KeepLastRun(const fs::path& folder,
                                                                     const HxParceliaRunRecord& step,
                                                                     const std::vector<std::string>& outputs)
{
    LandweaveLib::IO::HxFileDigests* digests = &m_Files.digests;
    std::optional<HxParceliaRunRecord> here = ReadRecord(folder);
    if (here && here->SameRunAs(step) && here->OutputNames() == outputs &&
        here->OutputsAsRecordedIn(folder, digests))
    {
        // A record that does not know a conversion of this step (one made since, by a process that
        // kept these maps) learns it, so that the next process converts nothing either.
        if (TakeConversions(*here, folder))
            here->Write(folder);
        return here;
    }
    if (m_LastRunFolder.empty() || SameFolder(m_LastRunFolder, folder))
        return std::nullopt;
    std::optional<HxParceliaRunRecord> last = ReadRecord(m_LastRunFolder);
    if (!last || !last->SameRunAs(step) || last->OutputNames() != outputs ||
        !last->OutputsAsRecordedIn(m_LastRunFolder, digests))
        return std::nullopt;

    // The folder of this step takes the maps as files of its own, so that it holds a whole run as
    // the folder of a run of the program does; a record of another run there must not vouch for them
    // while they are copied, and a link planted at a map's name is replaced, never written through.
    HxParceliaRunRecord::Remove(folder);
    try
    {
        const LandweaveLib::IO::HxReplaceLinksScope replaceLinks;
        for (const std::string& name : outputs)
        {
            digests->Forget((folder / name).string());
            CopyScratchFile(m_LastRunFolder / name, folder / name);
        }
    }
    catch (const HxException&)
    {
        // The program makes the maps itself, and reports what keeps it from writing them.
        return std::nullopt;
    }
    if (!last->OutputsAsRecordedIn(folder, digests))
        return std::nullopt;
    // The inputs are those of the last run by their contents; the maps converted into them are told
    // by this folder's copies.
    TakeConversions(*last, folder);
    last->Write(folder);
    return last;
}

fs::path HxParceliaModelBlock::GetTemplateDirectory() const
{
    return fs::path(StdAppExecutableDir()) / TemplateFolderName;
}

fs::path HxParceliaModelBlock::GetInputTemplateDirectory() const
{
    return fs::path(StdAppExecutableDir()) / TemplateFolderName;
}

fs::path HxParceliaModelBlock::GetExecutablePath() const
{
    return fs::path(StdAppExecutableDir()) / ProgramName;
}

std::vector<std::string> HxParceliaModelBlock::GetArguments() const
{
    return std::vector<std::string>{"demand.in1", GetRegionFileName()};
}

std::string HxParceliaModelBlock::GetRegionFileName() const
{
    const int selected = m_SelectedExclusionLayer.GetValue();
    if (selected == -1)
        return "region.asc";
    const std::vector<HxExclusionLayer>& layers = m_ExclusionLayers.GetValue();
    if (selected < 0 || static_cast<std::size_t>(selected) >= layers.size())
        throw HxLandweaveSDKException(
            ParceliaBlockSource, __LINE__, ModelUtil::DimensionErrorCode,
            m_SelectedExclusionLayer.GetXmlID() + " has the value " + std::to_string(selected) +
                ", but should be -1 (the region map) or the index of one of the " +
                std::to_string(layers.size()) + " " + m_ExclusionLayers.GetXmlID() + ".");
    // The map is copied into the working folder under this name: it must name a file there.
    const HxFileName& map = layers[static_cast<std::size_t>(selected)].Filename;
    const std::string leaf = fs::path(map.GetNative()).filename().string();
    if (leaf.empty() || leaf == "." || leaf == "..")
        throw HxLandweaveSDKException(ParceliaBlockSource, __LINE__, ModelUtil::DimensionErrorCode,
                                      m_ExclusionLayers.GetXmlID() + "[" + std::to_string(selected) +
                                          "] has the map '" +
                                          LandweaveLib::EscapeControlCharacters(map.GetDisplayName()) +
                                          "', which does not name a file.");
    return leaf;
}

bool HxParceliaModelBlock::InitialiseForNewProject(
    const std::string& simulationName, const HxFileName& initialLandSystemMap, const HxFileName& regionMap,
    const boost::posix_time::ptime& startTime, const std::map<int, std::string>& landSystemClasses,
    const std::vector<std::string>& serviceNames, const fs::path& workingFolder)
{
    // The map is read once, for its size and extent, in the storage kind of the process's other maps.
    const LandweaveLib::MapData::HxRasterMap<double> map(initialLandSystemMap, true,
                                                         LandweaveLib::MapData::g_RasterMapDefaultType);
    const LandweaveLib::MapData::HxExtentInfo extent = map.GetExtentInfo();

    m_WorkingDataMode.GetValue() = TimeStampedSubdirectory;
    m_SimulationName.GetValue() = simulationName;
    m_InitialLandSystemMap.GetValue() = initialLandSystemMap;
    m_RegionMap.GetValue() = regionMap;

    HxMainParceliaSettings& settings = m_MainSettings.GetValue();
    settings = HxMainParceliaSettings();
    settings.NRegions = 1;
    settings.MaxIndependentVariables = 20;
    settings.NRows = static_cast<int>(map.NRows());
    settings.NCols = static_cast<int>(map.NCols());
    settings.Cellsize = extent.GetCellSize();
    settings.XllCoordinate = extent.GetXll();
    settings.YllCoordinate = extent.GetYll();
    settings.IterationMode = 0;
    settings.MaxAvgDiffDemandAllowed = 0.5;
    settings.MaxIndividualDiffDemandAllowed = 1.0;
    settings.StartYear = static_cast<int>(startTime.date().year());
    settings.EndYear = settings.StartYear + 5;
    settings.OutputType = 3;
    settings.RegionSpecificRegressionChoice = 0;
    settings.InitLandUseHistory = 1;
    settings.InitLandUseHistoryYears = 5;
    settings.NeighbourhoodCalculationMode = 0;
    settings.StartAge = 5;
    settings.NeighbourhoodFunctionsEnabled = 0;
    settings.LocationSpecificAddition = 0;
    settings.DynamicLusmatrix = 0;
    settings.WriteOutputs = true;
    settings.Seed = 5;
    settings.LusConvMap.clear();

    std::vector<std::string>& landSystems = m_LandSystems.GetValue();
    landSystems.clear();
    for (const auto& landSystemClass : landSystemClasses)
        landSystems.push_back(landSystemClass.second);
    const std::size_t n = landSystems.size();

    m_SelectedExclusionLayer.GetValue() = -1;

    std::vector<HxLandSystemService>& services = m_LandSystemServices.GetValue();
    services.clear();
    for (const std::string& name : serviceNames)
        services.push_back(HxLandSystemService(name));
    const std::size_t s = services.size();

    m_LUSOrder.GetValue().assign(n, std::vector<double>(s, 0.0));
    m_LUSConversion.GetValue().assign(n, std::vector<int>(s, 0));
    m_ElasticityParameters.GetValue().assign(n, 0.0);
    std::vector<std::vector<int>>& conversions = m_ConversionMatrix.GetValue();
    conversions.assign(n, std::vector<int>(n, 0));
    for (std::size_t i = 0; i < n; ++i)
        conversions[i][i] = 1;

    HxSampleSettings& sample = m_SampleSettings.GetValue();
    sample.PctObservations = 30;
    sample.SampleDistance = 2;
    sample.ExcludeNoData = true;
    sample.BalancedSample = true;
    sample.SuitabilityMaps.clear();

    m_NeighborhoodWeights.GetValue().assign(n, 1.0);
    std::vector<std::vector<int>>& contributing = m_ContributingLUs.GetValue();
    contributing.clear();
    for (std::size_t i = 0; i < n; ++i)
        contributing.push_back(std::vector<int>{static_cast<int>(i)});
    m_Neighborhoods.GetValue().assign(n, std::vector<double>{1.0});
    m_SuitabilityRegressionParameters.GetValue().assign(n, std::vector<double>{0.0});
    m_Demand.GetValue().assign(static_cast<std::size_t>(settings.EndYear - settings.StartYear + 1),
                               std::vector<double>(s, 1.0));

    m_WorkingDirectory.GetValue() = HxFileName(workingFolder);
    return true;
}

} // namespace Parcelia
