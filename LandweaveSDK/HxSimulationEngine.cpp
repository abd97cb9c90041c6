#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxInternalDependency.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxModelConnection.h"
#include "LandweaveSDK/HxPatchInputPort.h"
#include "LandweaveSDK/HxPatchOutputPort.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxSimulationProgress.h"
#include "LandweaveSDK/HxVariableRelation.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include "LandweaveLib/HxXmlReadFailure.h"

#include "HxKeptArrays.h"

#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <xercesc/dom/DOMDocument.hpp>

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>
#include <stdexcept>

using boost::posix_time::ptime;
using LandweaveSDK::HxSimulationProgress;
using LandweaveSDK::XMLValueIO::AppendChildElement;

namespace
{
const char* const EngineSourceFile = "SimulationEngine";

std::string EngineTimeText(ptime time)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << time;
    return text.str();
}

/// Raises the exception being handled again with `prefix` in front of its message: an `HxException`
/// keeps its type and code, anything else becomes code 1000, its text shown as `ShownErrorText` shows
/// it. Call only inside a handler.
[[noreturn]] void RaiseWithPrefix(const std::string& prefix)
{
    try
    {
        throw;
    }
    catch (HxException& error)
    {
        error.PrependMessage(prefix + "\n");
        throw;
    }
    catch (const std::exception& error)
    {
        throw HxLandweaveSDKException(EngineSourceFile, __LINE__, 1000,
                                      prefix + "\n" + LandweaveLib::IO::ShownErrorText(error));
    }
    catch (...)
    {
        throw HxLandweaveSDKException(EngineSourceFile, __LINE__, 1000, prefix);
    }
}

/// Asks for the first `lines` cache lines of `object` ahead of their use. A prefetch never faults,
/// so the lines may reach past the object.
void PrefetchLines(const void* object, int lines)
{
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    for (int line = 0; line < lines; ++line)
        __builtin_prefetch(reinterpret_cast<const void*>(address + 64 * static_cast<std::uintptr_t>(line)));
}
} // namespace

HxSimulationEngine::HxSimulationEngine()
    : m_Scheduler(new HxModelBlockScheduler(std::vector<HxElementaryModelBlock*>())), m_Updatable(true)
{
}

HxSimulationEngine::~HxSimulationEngine() = default;

void HxSimulationEngine::Clear()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Updatable = true;
}

bool HxSimulationEngine::CanUpdate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Updatable;
}

bool HxSimulationEngine::CanStep() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Updatable && m_CurrentTime < m_EndTime;
}

bool HxSimulationEngine::CanReset() const
{
    return true;
}

ptime HxSimulationEngine::GetSimulationTime() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_CurrentTime;
}

ptime HxSimulationEngine::GetSimulationStartTime() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_StartTime;
}

ptime HxSimulationEngine::GetSimulationEndTime() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_EndTime;
}

bool HxSimulationEngine::SetSimulationStartTime(ptime time)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_StartTime = time;
    m_CurrentTime = time;
    return true;
}

bool HxSimulationEngine::SetSimulationEndTime(ptime time)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_EndTime = time;
    return true;
}

bool HxSimulationEngine::ReadSimulationTime(const xercesc::DOMElement* modelSettings)
{
    // The special values of the time text ("not-a-date-time", "+infinity", "-infinity") are no time a
    // simulation can start at or be at.
    // Each failure is noted with its element, text and reason for the reader's message.
    const auto read = [modelSettings](const char* name, ptime& time)
    {
        const xercesc::DOMElement* element = FindChildElement(modelSettings, name);
        if (element == nullptr)
        {
            LandweaveLib::XML::NoteMissingXmlElement(modelSettings, name);
            return false;
        }
        if (!OnRead(element, time))
            return false;
        if (!time.is_special())
            return true;
        std::string text;
        GetElementText(element, text);
        LandweaveLib::XML::NoteXmlReadFailure(element, text, "is no time a simulation can be at");
        return false;
    };
    ptime start;
    if (!read("startTime", start))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_StartTime = start;
    }
    ptime current;
    if (!read("currentTime", current))
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_CurrentTime = current;
    return true;
}

bool HxSimulationEngine::WriteSimulationTime(xercesc::DOMElement* modelSettings) const
{
    ptime start, current;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        start = m_StartTime;
        current = m_CurrentTime;
    }
    return OnWrite(AppendChildElement(modelSettings, "startTime"), start) &&
           OnWrite(AppendChildElement(modelSettings, "currentTime"), current);
}

void HxSimulationEngine::OnModelConnected(const HxModelController& controller)
{
    DeriveModelBlockOrder(controller);
    // The scheduler was just built over the controller's elementary blocks: its list saves
    // collecting them again.
    SetModelBlocks(m_Scheduler->GetModelBlocks());
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto marked = m_ModelBlocksNeedingUpdate.begin(); marked != m_ModelBlocksNeedingUpdate.end();)
    {
        // The block list is the scheduler's: its index answers without a search of the list.
        if (!IsInModelBlocks(*marked))
            marked = m_ModelBlocksNeedingUpdate.erase(marked);
        else
            ++marked;
    }
}

void HxSimulationEngine::OnModelBlockNeedsUpdate(HxElementaryModelBlock& modelBlock)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ModelBlocksNeedingUpdate.insert(&modelBlock);
}

void HxSimulationEngine::SetModelBlocks(const std::vector<HxElementaryModelBlock*>& modelBlocks)
{
    m_ModelBlocks = modelBlocks;
    m_InModelBlocks.assign(m_Scheduler->GetModelBlocks().size(), 0);
    for (std::size_t k = 0; k < m_ModelBlocks.size(); ++k)
    {
        // The look-ups of a large model land anywhere in a table larger than the cache: the slot
        // of a block a few places on is fetched meanwhile.
        if (k + 8 < m_ModelBlocks.size())
            m_Scheduler->PrefetchModelBlockIndex(m_ModelBlocks[k + 8]);
        const HxElementaryModelBlock* modelBlock = m_ModelBlocks[k];
        const int index = m_Scheduler->GetModelBlockIndex(modelBlock);
        if (index >= 0)
            m_InModelBlocks[index] = 1;
    }
}

bool HxSimulationEngine::IsInModelBlocks(const HxElementaryModelBlock* modelBlock) const
{
    const int index = m_Scheduler->GetModelBlockIndex(modelBlock);
    return index >= 0 && m_InModelBlocks[index] != 0;
}

int HxSimulationEngine::ComputedBlockIndex(const HxModelBlockScheduler::Node& node) const
{
    const int index = m_Scheduler->GetModelBlockIndex(node);
    return index >= 0 && m_InModelBlocks[index] != 0 ? index : -1;
}

void HxSimulationEngine::DeriveModelBlockOrder(const HxModelController& controller)
{
    // About one relation per connection.
    m_Scheduler.reset(new HxModelBlockScheduler(controller.GetElementaryModelBlocks(),
                                                controller.GetModelConnections().size()));
    // The block list keeps its blocks until the derivation succeeds; only its index follows the new
    // scheduler.
    SetModelBlocks(std::vector<HxElementaryModelBlock*>(m_ModelBlocks));

    const FeedingConnections feeding(controller.GetModelConnections());
    // Kept from block to block, so that a block's relations allocate nothing once the lists have
    // grown to the largest block's.
    std::vector<HxInternalDependency> dependencies;
    std::vector<HxVariableRelation> relations;
    // The next block's lists, taken one block ahead: the look-ups of its inputs land anywhere in a
    // table that a large model's connections make larger than the cache, and their slots are
    // fetched while this block is ordered.
    std::vector<HxInternalDependency> nextDependencies;
    std::vector<HxVariableRelation> nextRelations;
    bool nextTaken = false;
    std::vector<std::string> unconnected;
    const std::vector<HxModelBlock*>& topLevels = controller.GetChildModelBlocks();
    for (std::size_t k = 0; k < topLevels.size(); ++k)
    {
        // The blocks of a large model lie out of the cache by now, and ordering one waits for its
        // lists of variables and dependencies: a block a few places on is fetched meanwhile, its
        // first lines, where an elementary block keeps those lists and its first variables.
        if (k + 4 < topLevels.size())
            PrefetchLines(topLevels[k + 4], 8);
        const HxModelBlock* topLevel = topLevels[k];
        if (nextTaken)
        {
            dependencies.swap(nextDependencies);
            relations.swap(nextRelations);
        }
        else
        {
            dependencies.clear();
            relations.clear();
            topLevel->AppendInternalDependenciesAndContainedVariableRelations(dependencies, relations);
        }
        nextTaken = false;
        if (k + 1 < topLevels.size())
        {
            nextDependencies.clear();
            nextRelations.clear();
            try
            {
                topLevels[k + 1]->AppendInternalDependenciesAndContainedVariableRelations(nextDependencies,
                                                                                          nextRelations);
                nextTaken = true;
            }
            catch (...)
            {
                // Taken again in the block's own turn, where a failure is raised after this
                // block's errors.
            }
            if (nextTaken)
            {
                // The scheduler looks up the block of each relation too.
                for (const HxInternalDependency& dependency : nextDependencies)
                {
                    feeding.Prefetch(dependency.GetInputPort());
                    m_Scheduler->PrefetchModelBlockIndex(dependency.GetModelBlock());
                }
            }
        }
        if (!ResolveDependencies(feeding, dependencies, relations, unconnected))
        {
            std::string text = "Error in model block coupling.\nNot all inputs of model block '" +
                               LandweaveLib::EscapeControlCharacters(topLevel->GetXmlID()) +
                               "' have been connected.\nInput ports not connected to an output port:\n";
            for (const std::string& name : unconnected)
                text += name + "\n";
            throw HxLandweaveSDKException(EngineSourceFile, __LINE__, 1003, text);
        }
        m_Scheduler->ReserveRelations(relations.size());
        for (const HxVariableRelation& relation : relations)
        {
            try
            {
                m_Scheduler->AddRelation(relation);
            }
            catch (const std::exception& error)
            {
                throw HxLandweaveSDKException(EngineSourceFile, __LINE__, 1003,
                                              std::string("Error in model block coupling.\n") + error.what());
            }
            catch (...)
            {
                throw HxLandweaveSDKException(EngineSourceFile, __LINE__, 1003,
                                              "Error in model block coupling, while adding relation:\n" +
                                                  relation.AsStr());
            }
        }
    }
    m_Scheduler->ClearReasons();
}

HxSimulationEngine::FeedingConnections::FeedingConnections(const std::vector<HxModelConnection>& connections)
{
    std::size_t size = 1;
    while (size < 2 * connections.size())
    {
        size *= 2;
        ++m_Bits;
    }
    HxKeptArrays<Slot>::Lend(m_Slots, size);
    m_Slots.assign(size, Slot{nullptr, nullptr});
    for (std::size_t k = 0; k < connections.size(); ++k)
    {
        // The ports of a large model lie out of the cache: those a few connections on are fetched
        // while this one's are looked at.
        if (k + 8 < connections.size())
        {
            const HxInputPortBase* ahead = connections[k + 8].GetInputPort();
            __builtin_prefetch(ahead);
            __builtin_prefetch(connections[k + 8].GetOutputPort());
            // Most input ports are their own innermost port: so is the slot where that one lands.
            __builtin_prefetch(&m_Slots[SlotOf(ahead)]);
        }
        const HxModelConnection& connection = connections[k];
        const HxInputPortBase* input =
            GetInnermostInputPort(static_cast<const HxInputPortBase*>(connection.GetInputPort()));
        std::size_t slot = SlotOf(input);
        while (m_Slots[slot].input != nullptr && m_Slots[slot].input != input)
            slot = (slot + 1) & (m_Slots.size() - 1);
        if (m_Slots[slot].input == nullptr)
            m_Slots[slot] = Slot{input, GetInnermostOutputPort(connection.GetOutputPort())};
    }
}

HxSimulationEngine::FeedingConnections::~FeedingConnections()
{
    HxKeptArrays<Slot>::Return(m_Slots);
}

std::size_t HxSimulationEngine::FeedingConnections::SlotOf(const HxInputPortBase* input) const
{
    // Ports lie a multiple of their alignment apart: the upper bits of a multiplicative hash spread
    // them over the slots.
    const std::uint64_t hash =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(input)) * 0x9E3779B97F4A7C15ull;
    return m_Bits == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - m_Bits));
}

void HxSimulationEngine::FeedingConnections::Prefetch(const HxInputPortBase* input) const
{
    __builtin_prefetch(&m_Slots[SlotOf(input)]);
}

const HxOutputPortBase* HxSimulationEngine::FeedingConnections::Find(const HxInputPortBase* input) const
{
    for (std::size_t slot = SlotOf(input); m_Slots[slot].input != nullptr; slot = (slot + 1) & (m_Slots.size() - 1))
    {
        if (m_Slots[slot].input == input)
            return m_Slots[slot].output;
    }
    return nullptr;
}

bool HxSimulationEngine::ResolveDependencies(const FeedingConnections& feeding,
                                             const std::vector<HxInternalDependency>& dependencies,
                                             std::vector<HxVariableRelation>& relations,
                                             std::vector<std::string>& unconnected) const
{
    for (const HxInternalDependency& dependency : dependencies)
    {
        const HxOutputPortBase* output = feeding.Find(dependency.GetInputPort());
        if (output != nullptr)
            relations.emplace_back(dependency.GetModelBlock(), dependency.GetVariable(), output,
                                   dependency.IsLagged());
        else
            unconnected.push_back(dependency.GetInputModelBlockName() + "." + dependency.GetInputPortName());
    }
    unconnected.erase(std::unique(unconnected.begin(), unconnected.end()), unconnected.end());
    return unconnected.empty();
}

ptime HxSimulationEngine::GetNextCalculationTime(std::vector<HxElementaryModelBlock*>& modelBlocks) const
{
    const ptime current = GetSimulationTime();
    std::vector<ptime> times;
    times.reserve(modelBlocks.size());
    ptime earliest;
    for (const HxElementaryModelBlock* modelBlock : modelBlocks)
    {
        // Formed only on failure: formatting a time costs more than a block's whole step.
        const auto context = [modelBlock, current]
        {
            return "Error while computing the next calculation time of model block '" +
                   LandweaveLib::EscapeControlCharacters(modelBlock->GetXmlID()) + "' after " +
                   EngineTimeText(current);
        };
        const char* const pastTheEnd = ": the time lies beyond the end of the calendar (9999-Dec-31).";
        try
        {
            times.push_back(modelBlock->ComputeNextTime(current));
        }
        catch (const std::out_of_range& error)
        {
            // The date library refuses to make a year after its calendar's last one.
            throw HxLandweaveSDKException(EngineSourceFile, __LINE__, 1000,
                                          context() + pastTheEnd + "\n" + error.what());
        }
        catch (...)
        {
            RaiseWithPrefix(context() + ".");
        }
        // Day and hour arithmetic goes past the last day without an error; the date library fails
        // only when such a time is taken apart later, in the middle of a pass.
        if (!times.back().is_special() && times.back() > ptime(boost::posix_time::max_date_time))
            throw HxLandweaveSDKException(EngineSourceFile, __LINE__, 1000, context() + pastTheEnd);
        if (times.back() < earliest)
            earliest = times.back();
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < modelBlocks.size(); ++i)
    {
        if (times[i] == earliest)
            modelBlocks[kept++] = modelBlocks[i];
    }
    modelBlocks.resize(kept);
    return earliest;
}

void HxSimulationEngine::SetComputationError()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Updatable = false;
}

void HxSimulationEngine::DoUpdate(HxModelController& controller)
{
    controller.ProcessUIChanges();
    std::vector<HxElementaryModelBlock*> changed;
    ptime current;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_ModelBlocksNeedingUpdate.empty())
        {
            for (HxElementaryModelBlock* modelBlock : m_ModelBlocks)
            {
                if (m_ModelBlocksNeedingUpdate.count(modelBlock) != 0)
                    changed.push_back(modelBlock);
            }
            m_ModelBlocksNeedingUpdate.clear();
        }
        current = m_CurrentTime;
    }
    if (changed.empty())
        return;
    m_Scheduler->PrepareUpdate(changed, m_ModelBlocks);
    Compute(controller, HxModelController::EUpdate, current);
}

void HxSimulationEngine::Update(HxModelController& controller)
{
    DoUpdate(controller);
}

void HxSimulationEngine::Step(HxModelController& controller)
{
    DoUpdate(controller);
    std::vector<HxElementaryModelBlock*> due = controller.GetElementaryModelBlocks();
    const ptime time = GetNextCalculationTime(due);
    SetModelBlocks(due);
    if (time.is_not_a_date_time())
        return;
    m_Scheduler->PrepareStep(m_ModelBlocks);
    Compute(controller, HxModelController::EStep, time);
}

void HxSimulationEngine::Run(HxModelController& controller, ptime until)
{
    // Not-a-date-time would run nothing and +infinity would run to the end of the calendar.
    if (until.is_special())
        throw std::logic_error("The time to run to must be a finite time, not '" + EngineTimeText(until) +
                               "'.");
    while (GetSimulationTime() < until)
    {
        if (m_RunState.Equals(HxSimulationRunState::EBusy))
            return;
        DoUpdate(controller);
        if (m_RunState.Equals(HxSimulationRunState::EBusy))
            return;
        std::vector<HxElementaryModelBlock*> due = controller.GetElementaryModelBlocks();
        const ptime time = GetNextCalculationTime(due);
        SetModelBlocks(due);
        if (time.is_not_a_date_time())
            return;
        m_Scheduler->PrepareStep(m_ModelBlocks);
        Compute(controller, HxModelController::EStep, time);
    }
}

void HxSimulationEngine::Reset(HxModelController& controller)
{
    controller.ProcessUIChanges();
    ptime start;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ModelBlocksNeedingUpdate.clear();
        start = m_StartTime;
    }
    SetModelBlocks(controller.GetElementaryModelBlocks());
    m_Scheduler->PrepareAll();
    Compute(controller, HxModelController::EReset, start);
}

void HxSimulationEngine::Compute(HxModelController& controller, ComputationPhase phase, ptime time)
{
    HxSimulationProgress& progress = controller.m_Progress;
    // Texts are formed only for a receiver of the progress or for an error: a block's text costs
    // more than a pass over a block with nothing to compute.
    progress.Reset("Computing variables", m_Scheduler->GetPassNodeCount(),
                   progress.GetCallback() != nullptr ? "for " + EngineTimeText(time) : std::string());
    const bool reset = phase == HxModelController::EReset;
    const HxRunStop::Scope stoppable(m_RunState);
    while (!m_Scheduler->IsPassDone())
    {
        const HxModelBlockScheduler::Node node = m_Scheduler->GetNextReadyNode();
        if (node.m_ModelBlock == nullptr)
        {
            // The scheduler rejects every circle of orderings, so a pass always has a ready node.
            progress.Completed();
            SetComputationError();
            throw std::logic_error("No node of the pass is ready.");
        }
        if (ComputedBlockIndex(node) >= 0)
        {
            progress.Next(progress.GetCallback() != nullptr ? node.GetText() : std::string());
            try
            {
                node.Compute(time, reset);
                node.m_ModelBlock->FireOutputPortSignals(static_cast<HxVarType>(node.m_Kind));
            }
            catch (const HxRunStopped&)
            {
                // A block gave up for the run's stop: the pass is abandoned, the time stays and the
                // engine stays updatable, so the stopped run can go on later from where it was.
                progress.Completed();
                return;
            }
            catch (...)
            {
                FailPass(progress, node.GetText());
            }
        }
        m_Scheduler->NodeDone(node);
    }
    FinishPass(controller, phase, time);
}

void HxSimulationEngine::FinishPass(HxModelController& controller, ComputationPhase phase, ptime time)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_CurrentTime = time;
        m_Updatable = true;
    }
    controller.m_Progress.Completed();
    controller.m_StepDone.emit(time, phase);
    if (m_ComputationDone)
        m_ComputationDone(phase, time);
}

void HxSimulationEngine::FailPass(HxSimulationProgress& progress, const std::string& nodeText)
{
    progress.Completed();
    SetComputationError();
    RaiseWithPrefix("Error while computing model block '" + LandweaveLib::EscapeControlCharacters(nodeText) +
                    "'.");
}

void HxSimulationEngine::Resize(HxSimulationProgress& progress,
                                const std::vector<HxElementaryModelBlock*>& modelBlocks)
{
    const std::size_t count = modelBlocks.empty() ? m_ModelBlocks.size() : modelBlocks.size();
    progress.Reset("Checking sizes and resizing", static_cast<std::int32_t>(2 * count), std::string());
    for (HxVarType type : {Transitory, Accumulating})
    {
        if (modelBlocks.empty())
            m_Scheduler->PrepareAll();
        else
            m_Scheduler->PrepareStep(modelBlocks);
        DoResize(type, progress);
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (modelBlocks.empty())
            m_ModelBlocksNeedingUpdate.insert(m_ModelBlocks.begin(), m_ModelBlocks.end());
        else
            m_ModelBlocksNeedingUpdate.insert(modelBlocks.begin(), modelBlocks.end());
    }
    progress.Completed();
}

void HxSimulationEngine::DoResize(HxVarType type, HxSimulationProgress& progress) const
{
    while (!m_Scheduler->IsPassDone())
    {
        const HxModelBlockScheduler::Node node = m_Scheduler->GetNextReadyNode();
        if (node.m_ModelBlock == nullptr)
        {
            progress.Completed();
            throw std::logic_error("No node of the pass is ready.");
        }
        if (node.m_Kind == type)
        {
            const std::string text = node.GetText();
            progress.Next(text);
            const char* activity = "checking dimensions of inputs";
            try
            {
                if (type == Transitory)
                {
                    node.m_ModelBlock->CheckDimensionsForTransitory();
                    activity = "resizing variables";
                    node.m_ModelBlock->ResizeTransitoryVariables();
                }
                else
                {
                    node.m_ModelBlock->CheckDimensionsForAccumulating();
                }
            }
            catch (...)
            {
                progress.Completed();
                RaiseWithPrefix(std::string("Error while ") + activity + " in model block '" +
                                LandweaveLib::EscapeControlCharacters(text) + "'.");
            }
        }
        m_Scheduler->NodeDone(node);
    }
}
