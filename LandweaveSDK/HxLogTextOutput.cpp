/*
 * Writes the text output of selected model blocks as rows at selected moments of a run.
 * HxLogTextOutputBase listens to the step signal, finds the blocks by id and passes their data to
 * LogModelBlockData; HxLogTextOutputCsv turns each call into one line of a CSV file. Settings must
 * be in place before StartLogging, which looks up the blocks and makes the folder, after which the
 * CSV class empties its files.
 */
#include "LandweaveSDK/HxLogTextOutput.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveLib/HxFileFailureReason.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxTemplate.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace fs = boost::filesystem;

const std::string HxLogTextOutputBase::m_sInfoBlockName = "Information";

HxLogTextOutputBase::HxLogTextOutputBase(HxLandweaveProject& project)
    : m_Project(project), m_Controller(nullptr)
{
}

HxLogTextOutputBase::HxLogTextOutputBase(const HxLogTextOutputBase& other)
    : sigc::trackable(other), m_StepConnection(other.m_StepConnection),
      m_ModelBlockCache(other.m_ModelBlockCache), m_Settings(other.m_Settings), m_Project(other.m_Project),
      m_Controller(other.m_Controller)
{
}

HxLogTextOutputBase::~HxLogTextOutputBase()
{
    HxLogTextOutputBase::StopLogging();
    m_Settings.m_ModelBlocks.clear();
    m_Settings.m_LogMoments.clear();
    m_StepConnection.disconnect();
}

bool HxLogTextOutputBase::StartLogging(const HxModelController& controller,
                                       HxModelController::StepSignal& signal)
{
    m_Controller = &controller;
    // A logger started again listens once: a connection left from an earlier start would log every
    // moment twice.
    m_StepConnection.disconnect();
    m_StepConnection = signal.connect(sigc::mem_fun(*this, &HxLogTextOutputBase::StepDone));
    // Blocks are looked up in the model as it is now: one found by an earlier start may belong to a
    // model that has gone since.
    m_ModelBlockCache.clear();
    for (const auto& entry : m_Settings.m_ModelBlocks)
    {
        // The first id that the model does not have ends the start with false, before any folder
        // is made.
        if (!EnsureModelBlockFound(entry.first))
            return false;
    }
    CreateFolders(m_Settings.m_OutputPath);
    return true;
}

void HxLogTextOutputBase::StopLogging()
{
    // The signal stays connected; StepDone returns early as long as the controller is null.
    m_Controller = nullptr;
}

void HxLogTextOutputBase::SetSettings(const HxSettings& settings)
{
    // Blocks are looked up in StartLogging only: one that is new in these settings is skipped by
    // StepDone until the next start.
    m_Settings = settings;
}

void HxLogTextOutputBase::Clear()
{
    StopLogging();
    // The output path is kept. Without moments no step gets past the first test in StepDone.
    m_Settings.m_ModelBlocks.clear();
    m_Settings.m_LogMoments.clear();
}

void HxLogTextOutputBase::StepDone(boost::posix_time::ptime t, HxModelController::ComputationPhase /*phase*/)
{
    // A moment must equal the step's time exactly, so one between two steps gives no row.
    const std::vector<boost::posix_time::ptime>& moments = m_Settings.m_LogMoments;
    if (std::find(moments.begin(), moments.end(), t) == moments.end())
        return;
    // Connected but stopped, or never started: there is no controller to report progress to.
    if (m_Controller == nullptr)
        return;

    LandweaveSDK::HxSimulationProgress progress(m_Controller->m_Progress);
    // The total includes blocks that were not found, because Next is called for each entry before
    // its lookup.
    progress.Reset("Logging text output", static_cast<std::int32_t>(m_Settings.m_ModelBlocks.size()), "");
    try
    {
        for (const auto& entry : m_Settings.m_ModelBlocks)
        {
            progress.Next(entry.first);
            // A block that `StartLogging` did not find is not logged.
            const auto found = m_ModelBlockCache.find(entry.first);
            if (found == m_ModelBlockCache.end() || found->second == nullptr)
                continue;
            LogModelBlockData(entry.second, t, found->second->GetTextOutputData());
        }
    }
    catch (...)
    {
        // The progress is closed before the exception goes on, as it is after a normal end.
        progress.Completed();
        throw;
    }
    progress.Completed();
}

// Puts the block with this id into the cache, which holds plain pointers into the model and owns
// nothing. If several blocks share the id, the first one in the controller's list is taken. False
// means that the model has no such block.
bool HxLogTextOutputBase::EnsureModelBlockFound(const std::string& xmlId)
{
    const auto cached = m_ModelBlockCache.find(xmlId);
    if (cached != m_ModelBlockCache.end() && cached->second != nullptr)
        return true;
    for (HxElementaryModelBlock* block : m_Project.GetModelController().GetElementaryModelBlocks())
    {
        if (block->GetXmlID() == xmlId)
        {
            m_ModelBlockCache[xmlId] = block;
            return true;
        }
    }
    return false;
}

HxLogTextOutputCsv::HxLogTextOutputCsv(HxLandweaveProject& project) : HxLogTextOutputBase(project) {}

HxLogTextOutputCsv::HxLogTextOutputCsv(const HxLogTextOutputCsv& other) = default;

HxLogTextOutputCsv::~HxLogTextOutputCsv() = default;

bool HxLogTextOutputCsv::StartLogging(const HxModelController& controller,
                                      HxModelController::StepSignal& signal)
{
    // The base goes first because it makes the output folder in which the files below are created.
    if (!HxLogTextOutputBase::StartLogging(controller, signal))
        return false;
    // Each start reports write failures afresh.
    m_Reported.clear();
    for (const auto& entry : GetSettings().m_ModelBlocks)
    {
        // Opening with trunc empties the file, so that a run does not append to the rows of an
        // earlier one; the stream closes again at the end of each pass.
        std::ofstream truncated(GetPathForBlock(entry.second).string(), std::ios::out | std::ios::trunc);
    }
    return true;
}

void HxLogTextOutputCsv::StopLogging() {}

// Names that become equal once invalid characters are replaced share one file.
fs::path HxLogTextOutputCsv::GetPathForBlock(const std::string& outputName) const
{
    // Without a separator the name is one element of the output folder; ".." + ".csv" is an
    // ordinary file name.
    return GetSettings().m_OutputPath /
           (LandweaveLib::File::ReplaceInvalidFileSystemCharacters(outputName) + ".csv");
}

// Appends one row: the date, then the block's values, so 3 values give 4 fields. Only the date is
// written, so rows from two moments of one day start alike. StepDone ignores the result, and a
// failed row does not stop the others.
bool HxLogTextOutputCsv::LogModelBlockData(std::string outputName, boost::posix_time::ptime t,
                                           const std::vector<double>& row)
{
    std::vector<std::string> fields;
    // One more than the values, for the date.
    fields.reserve(row.size() + 1);
    fields.push_back(LandweaveLib::TimeUtil::ConvertTimeToString(t, LandweaveLib::TimeUtil::TimeFormatDate));
    for (double value : row)
        fields.push_back(HxTemplate::ToText(value));
    LandweaveLib::IO::HxCsvFile file(false, ",");
    file.SetFileName(LandweaveLib::File::HxFileName(GetPathForBlock(outputName)));
    if (file.AppendRecord(LandweaveLib::IO::HxCsvFile::Record(fields), false))
        return true;
    const std::string path = file.GetFileName().GetNative();
    // insert reports whether the path is new, which limits the message to one per file and start;
    // otherwise each logged moment would open a box.
    if (m_Reported.insert(path).second)
        LandweaveLib::UI::ShowMessageBox(
            "The text output could not be written to '" + LandweaveLib::EscapeControlCharacters(path) +
                "': " + LandweaveLib::IO::WriteFailureReason(path) +
                "\nThe run goes on; the lines written before stay.",
            std::string(), LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    return false;
}
