#include "LandweaveSDK/HxModelController.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveSDK/HxConnectionException.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxPatchInputPort.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include "HxKeptArrays.h"

#include <sigc++/functors/mem_fun.h>

#include <cstdint>
#include <map>
#include <mutex>

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileNameCollection;
using LandweaveSDK::XMLValueIO::AppendChildElement;
using xercesc::DOMElement;

namespace
{
// The source unit named in the controller's errors.
const char* const ControllerSourceFile = "ModelController";

/// Runs `action` for the block `xmlId`; an error names the block in front of its message, as
/// `activity` + " model block '" + id + "'." (the id's control characters escaped): an `HxException`
/// keeps its type and code, anything else becomes code 1000, its text shown as `ShownErrorText` shows
/// it. `onError` runs first.
template <class Action, class OnError>
void ForBlock(const char* activity, const std::string& xmlId, Action action, OnError onError)
{
    // Formed only on failure: the actions run for every block at every step.
    const auto context = [activity, &xmlId]
    {
        return std::string(activity) + " model block '" + LandweaveLib::EscapeControlCharacters(xmlId) + "'.";
    };
    try
    {
        action();
    }
    catch (HxException& e)
    {
        onError();
        e.PrependMessage(context() + "\n");
        throw;
    }
    catch (const std::exception& e)
    {
        onError();
        throw HxLandweaveSDKException(ControllerSourceFile, __LINE__, 1000,
                                      context() + "\n" + LandweaveLib::IO::ShownErrorText(e));
    }
    catch (...)
    {
        onError();
        throw HxLandweaveSDKException(ControllerSourceFile, __LINE__, 1000, context());
    }
}

template <class Action> void ForBlock(const char* activity, const std::string& xmlId, Action action)
{
    ForBlock(activity, xmlId, action, [] {});
}

/// Refuses two connections that feed one innermost input port from different output ports: the
/// port would read the last one coupled while the block order follows the first one found. The same
/// coupling stored twice feeds the port one value and is accepted.
void RequireOneOutputPerInput(const std::vector<HxModelConnection>& connections)
{
    // An open-addressing table from an input port to its first connection. It is kept per thread, so
    // that coupling a large model again reuses its pages instead of mapping and clearing fresh ones.
    struct Slot
    {
        const HxInputPortBase* input;
        const HxModelConnection* connection;
    };
    thread_local std::vector<Slot> slots;
    std::size_t size = 1;
    int bits = 0;
    while (size < 2 * connections.size())
    {
        size *= 2;
        ++bits;
    }
    slots.assign(size, Slot{nullptr, nullptr});
    // Ports lie a multiple of their alignment apart: the upper bits of a multiplicative hash spread
    // them over the slots.
    const auto slotOf = [bits](const HxInputPortBase* port)
    {
        const std::uint64_t hash =
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(port)) * 0x9E3779B97F4A7C15ull;
        return bits == 0 ? std::size_t(0) : static_cast<std::size_t>(hash >> (64 - bits));
    };
    for (std::size_t k = 0; k < connections.size(); ++k)
    {
        // The ports of a large model lie out of the cache: those a few connections on are fetched
        // while this one's is looked at, and so is the slot of each that is its own innermost
        // port, as most are.
        if (k + 8 < connections.size())
        {
            const HxInputPortBase* ahead = connections[k + 8].GetInputPort();
            __builtin_prefetch(ahead);
            __builtin_prefetch(&slots[slotOf(ahead)]);
        }
        const HxModelConnection& connection = connections[k];
        const HxInputPortBase* input = GetInnermostInputPort(connection.GetInputPort());
        std::size_t slot = slotOf(input);
        while (slots[slot].input != nullptr && slots[slot].input != input)
            slot = (slot + 1) & (size - 1);
        if (slots[slot].input == nullptr)
        {
            slots[slot] = Slot{input, &connection};
            continue;
        }
        const HxModelConnection* first = slots[slot].connection;
        if (*first == connection)
            continue;
        throw HxLandweaveSDKException(
            ControllerSourceFile, __LINE__, 1002,
            "Error in model coupling, input port connected to more than one output port:\nInput port name: " +
                input->GetName() + "\nInput port model block name: " + input->GetModelBlockName() +
                "\nFirst output port name: " + first->GetOutputPortName() +
                "\nFirst output port model block name: " + first->GetOutputModelBlockName() +
                "\nSecond output port name: " + connection.GetOutputPortName() +
                "\nSecond output port model block name: " + connection.GetOutputModelBlockName());
    }
}

/// Clears the flag when it goes out of scope, also on an exception.
class ClearOnExit
{
public:
    explicit ClearOnExit(std::atomic<std::int32_t>& flag) : m_Flag(flag) {}
    ~ClearOnExit() { m_Flag.exchange(0); }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    std::atomic<std::int32_t>& m_Flag;
};
} // namespace

HxModelController::HxModelController()
    : HxCompositeModelBlock("ModelController"), m_UserInterfaceModified(0), m_ShowAllMaps(true),
      m_ScenarioManager(new HxScenarioManager())
{
}

HxModelController::~HxModelController()
{
    delete m_ScenarioManager;
    m_ScenarioManager = nullptr;
}

void HxModelController::OnRead(const DOMElement* element)
{
    ReadModelSettings(FindChildElement(element, "modelSettings"));
    ReadModelBlocks(FindChildElement(element, "modelBlocks"));
    ReadConnections(FindChildElement(element, "modelConnections"));
    m_ScenarioManager->OnRead(FindChildElement(element, "scenarios"), *this);
    ConnectModel();
}

void HxModelController::OnWrite(DOMElement* element) const
{
    for (const HxElementaryModelBlock* block : GetElementaryModelBlocks())
        ForBlock("Error while preparing to save", block->GetXmlID(), [block] { block->PreOnWrite(); });

    DOMElement* modelSettings = FindChildElement(element, "modelSettings");
    if (modelSettings == nullptr)
        modelSettings = AppendChildElement(element, "modelSettings");
    WriteModelSettings(modelSettings);

    WriteModelBlocks(AppendChildElement(element, "modelBlocks"));
    WriteConnections(AppendChildElement(element, "modelConnections"));
    m_ScenarioManager->OnWrite(AppendChildElement(element, "scenarios"));
}

void HxModelController::Clear()
{
    m_ScenarioManager->Clear();
    HxCompositeModelBlock::Clear();
    m_UserInterfaceModified.exchange(0);
}

void HxModelController::ConnectModel()
{
    // In storage kept from the last coupling on this thread, see `HxKeptArrays`.
    std::vector<HxModelConnection> connections;
    HxKeptArrays<HxModelConnection>::Lend(connections, GetModelConnections().size());
    const struct KeepOnExit
    {
        std::vector<HxModelConnection>& array;
        ~KeepOnExit() { HxKeptArrays<HxModelConnection>::Return(array); }
    } keep{connections};
    AppendAllModelConnections(connections);
    // Checked before any port is coupled, so that a refused model keeps the coupling it had.
    RequireOneOutputPerInput(connections);
    for (std::size_t k = 0; k < connections.size(); ++k)
    {
        // The input ports of a large model lie out of the cache since the check: one a few
        // connections on is fetched while this one is coupled.
        if (k + 8 < connections.size())
            __builtin_prefetch(connections[k + 8].GetInputPort(), 1);
        const HxModelConnection& connection = connections[k];
        try
        {
            connection.Connect();
        }
        catch (const HxConnectionException& e)
        {
            using LandweaveLib::EscapeControlCharacters;
            std::string text =
                "Error in model coupling, connection could not be made:\nInput port name: " +
                EscapeControlCharacters(e.GetInputPortName()) +
                "\nInput port model block name: " + EscapeControlCharacters(e.GetInputModelBlockName()) +
                "\nOutput port name: " + EscapeControlCharacters(e.GetOutputPortName()) +
                "\nOutput port model block name: " + EscapeControlCharacters(e.GetOutputModelBlockName());
            if (*e.what() != '\0')
                text += std::string("\nReason: ") + e.what();
            throw HxLandweaveSDKException(ControllerSourceFile, __LINE__, 1002, text);
        }
    }
    m_ModelConnected.emit(*this);
}

void HxModelController::ReconnectModel()
{
    for (HxModelBlock* block : GetChildModelBlocks())
        block->DisconnectInputPorts();
    ConnectModel();
}

void HxModelController::ModelBlocksAdded(const std::vector<HxElementaryModelBlock*>& blocks, ptime time)
{
    ReconnectModel();
    for (HxElementaryModelBlock* block : blocks)
    {
        ForBlock("Error while initializing", block->GetXmlID(),
                 [&]
                 {
                     const ptime blockTime = block->ComputeLastTime(time);
                     block->UpdateTimeLines(blockTime);
                     block->InitialiseUIConnection(
                         sigc::mem_fun(*this, &HxModelController::OnInterfacePortValueSet),
                         *m_ScenarioManager);
                 });
    }
}

void HxModelController::PostOnRead(ptime startTime)
{
    const std::vector<HxElementaryModelBlock*> blocks = GetElementaryModelBlocks();
    m_Progress.Reset("Reading data", static_cast<std::int32_t>(blocks.size()), "");
    for (HxElementaryModelBlock* block : blocks)
    {
        ForBlock(
            "Error while reading data in", block->GetXmlID(),
            [&]
            {
                m_Progress.Next(block->GetXmlID());
                const ptime blockTime = block->ComputeLastTime(startTime);
                block->UpdateTimeLines(blockTime);
                block->PostOnRead(blockTime);
                block->InitialiseUIConnection(
                    sigc::mem_fun(*this, &HxModelController::OnInterfacePortValueSet), *m_ScenarioManager);
            },
            [this] { m_Progress.Completed(); });
    }
    m_Progress.Completed();
}

void HxModelController::ProcessUIChanges()
{
    std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    for (HxElementaryModelBlock* block : GetElementaryModelBlocks())
    {
        bool changed = false;
        ForBlock("Error while processing changes made in user interface for", block->GetXmlID(),
                 [&] { changed = block->ProcessUIChanges(*m_ScenarioManager); });
        if (changed)
            m_ModelBlockNeedsUpdate.emit(*block);
    }
    m_UserInterfaceModified.exchange(0);
}

void HxModelController::OnInterfacePortValueSet()
{
    m_UserInterfaceModified.exchange(1);
}

bool HxModelController::IsUserInterfaceModified() const
{
    return m_UserInterfaceModified.load() != 0;
}

std::vector<HxElementaryModelBlock*> HxModelController::GetElementaryModelBlocks() const
{
    std::vector<HxElementaryModelBlock*> blocks;
    const std::vector<HxModelBlock*>& children = GetChildModelBlocks();
    // At least one block per child, most often exactly that.
    blocks.reserve(children.size());
    for (std::size_t k = 0; k < children.size(); ++k)
    {
        // Each child is asked through its table of virtual functions, at its start: the children
        // of a large model lie out of the cache, and one a few places on is fetched meanwhile.
        if (k + 8 < children.size())
            __builtin_prefetch(children[k + 8]);
        children[k]->AppendContainedModelBlocks(blocks);
    }
    return blocks;
}

HxInterfacePortBase* HxModelController::FindInterfacePort(const std::string& portName,
                                                          const std::string& modelBlockId) const
{
    for (const HxElementaryModelBlock* block : GetElementaryModelBlocks())
    {
        if (block->GetXmlID() == modelBlockId)
            return block->GetInterfacePort(portName.c_str());
    }
    return nullptr;
}

HxOutputPortBase* HxModelController::FindOutputPort(const std::string& portName,
                                                    const std::string& modelBlockId) const
{
    for (const HxElementaryModelBlock* block : GetElementaryModelBlocks())
    {
        if (block->GetXmlID() == modelBlockId)
            return block->GetOutputPort(portName.c_str());
    }
    return nullptr;
}

std::map<std::string, HxFileNameCollection> HxModelController::GetExternalFileNames() const
{
    std::map<std::string, HxFileNameCollection> files;
    for (const HxElementaryModelBlock* block : GetElementaryModelBlocks())
    {
        HxFileNameCollection blockFiles = block->GetExternalFileNames();
        if (blockFiles.GetCount() > 0)
            files[block->GetXmlID()] = blockFiles;
    }
    return files;
}

void HxModelController::SetExternalFileNames(const std::map<std::string, HxFileNameCollection>& files)
{
    ClearOnExit clearModified(m_UserInterfaceModified);
    for (const auto& entry : files)
    {
        // Files of a block that is gone, or of a composite, have nowhere to go.
        auto* block = dynamic_cast<HxElementaryModelBlock*>(FindModelBlock(entry.first));
        if (block == nullptr)
            continue;
        ForBlock("Cannot change file names in", entry.first,
                 [&] { block->SetExternalFileNames(entry.second, *m_ScenarioManager); });
    }
}

bool HxModelController::ShowAllMaps() const
{
    return m_ShowAllMaps;
}

void HxModelController::UpdateMaps()
{
    m_MapsUpdated.emit();
}

std::vector<HxModelConnection> HxModelController::GetAllModelConnections() const
{
    std::vector<HxModelConnection> connections;
    AppendAllModelConnections(connections);
    return connections;
}

void HxModelController::AppendAllModelConnections(std::vector<HxModelConnection>& connections) const
{
    connections.insert(connections.end(), GetModelConnections().begin(), GetModelConnections().end());
    const std::vector<HxModelBlock*>& children = GetChildModelBlocks();
    for (std::size_t k = 0; k < children.size(); ++k)
    {
        // As in `GetElementaryModelBlocks`.
        if (k + 8 < children.size())
            __builtin_prefetch(children[k + 8]);
        children[k]->AppendContainedModelConnections(connections);
    }
}

void HxModelController::ReadModelSettings(const DOMElement* modelSettings)
{
    // A flag that does not read leaves the value as it was.
    ::OnRead(FindChildElement(modelSettings, "ShowAllMaps"), m_ShowAllMaps);
}

void HxModelController::WriteModelSettings(DOMElement* modelSettings) const
{
    ::OnWrite(AppendChildElement(modelSettings, "ShowAllMaps"), m_ShowAllMaps);
}
