/*
 * Keeps the application's child windows by name and makes them on demand. Registering a name
 * stores a factory; showing it activates the open window or runs the factory, which records its
 * window through SetWindow, and the window's destruction clears the record while the factory
 * stays. Layer windows, time-line graphs and contingency tables are all built on this registry,
 * each with its own scheme for names. The controller's signals feed the time-line recorder and
 * redraw the open windows after a pass. Cleanup takes the project's windows and data down in a
 * fixed order, and the model type and standard layers are read from and written to the project's
 * XML.
 */
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "HxLibraryResources.h"
#include "LandweaveMFCUISDK/HxContingencyTableViewDlg.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxUIWindow.h"

#include "LandweaveMFCUISDK/HxStatusBarController.h"
#include "LandweaveMFCUISDK/HxTimelineDataAccumulator.h"
#include "LandweaveMFCUISDK/HxTimelineGraph.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>
#include <wx/mdi.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <vector>

using xercesc::DOMElement;
using xercesc::DOMNode;

namespace
{
// Spelled out by character because XMLCh is a 16-bit type that an ordinary or wide string literal
// does not match on each platform; the closing zero is required.
const XMLCh ModelTypeName[] = {'M', 'o', 'd', 'e', 'l', 'T', 'y', 'p', 'e', 0};
const char* const StandardLayersEntry = "Standard layers";

std::string Transcode(const XMLCh* text)
{
    if (text == nullptr)
        return std::string();
    // Xerces allocates this buffer, so it has to go back through XMLString::release and not
    // through delete.
    char* chars = xercesc::XMLString::transcode(text);
    std::string result(chars);
    xercesc::XMLString::release(&chars);
    return result;
}
} // namespace

void HxUIManager::HxModelBlockNames::AddModelBlock(const std::string& name, const std::string& displayName)
{
    // A name added twice keeps the later display name.
    m_Names[name] = displayName;
}

const std::string& HxUIManager::HxModelBlockNames::operator[](const std::string& name) const
{
    // Unlike the operator of std::map, a lookup of an unknown name inserts nothing; it refers to
    // this shared empty string, which stays valid for the whole run.
    static const std::string none;
    const auto found = m_Names.find(name);
    return found == m_Names.end() ? none : found->second;
}

// The state behind the manager. The registry is its centre: the other maps hold what the factories
// need when they run, and share its names except for layerWindows, which is keyed by the plain
// layer window name.
struct HxUIManager::Private : public sigc::trackable
{
    struct Entry
    {
        // Null while the window is registered but not open.
        wxMDIChildFrame* window = nullptr;
        WindowFactory factory;
    };

    explicit Private(HxUIManager& owner) : manager(owner) {}

    /// Forgets `window` in every entry that holds it; the entries and their factories stay.
    void OnWindowDestroyed(const wxMDIChildFrame* window)
    {
        // The whole registry is searched because one window can be set under several names.
        for (auto& entry : registry)
            if (entry.second.window == window)
                entry.second.window = nullptr;
    }

    /// After each pass: the open layer windows draw their layers again, the open time-line graphs
    /// their lines.
    void OnStepDone()
    {
        // A dynamic cast of null gives null, so entries without an open window pass through both
        // tests untouched.
        for (const auto& entry : registry)
            if (auto* window = dynamic_cast<HxLayerWindow*>(entry.second.window))
            {
                window->SetViewMessage("");
                if (HxLayerViewPresenter* view = window->GetCore().GetView())
                    view->RequestFullRedraw(false);
            }
            else if (auto* graph = dynamic_cast<HxTimelineGraphWindow*>(entry.second.window))
                graph->GetControl().Refresh();
    }

    /// Registers the graph window of `line` under `name`; the line replaces an earlier one of that
    /// name for windows made from then on.
    bool AddTimelineGraphWindow(const std::string& name, const std::string& title,
                                HxTimelineChart::Line line);
    wxMDIChildFrame* MakeTimelineGraphWindow(const std::string& name, const std::string& title);

    // Given to a layer window once, when ShowWindow has made it.
    std::vector<HxLayerWindowCore::NamedExtent> namedExtents;
    HxUIManager& manager;
    HxLandweaveStatusbarController statusBar;
    std::map<std::string, Entry> registry;
    /// The data of each registered table, by registry name; its window's view points at it.
    std::map<std::string, std::unique_ptr<HxContingencyTableData>> tables;
    /// The registry names of the windows that were open, the active one first.
    std::vector<std::string> placements;
    // Owned through plain pointers: AddLayerWindow takes a factory over and Cleanup deletes it.
    std::map<std::string, HxCreateLayerWindow*> layerWindows;
    // Replaced in SetModelController and cut in Cleanup; after that the windows get no step
    // notices until a controller is set again.
    sigc::connection stepConnection;
    HxTimelineDataAccumulator timelines;
    /// The line each graph window name shows when its window is made.
    std::map<std::string, HxTimelineChart::Line> timelineLines;
    /// Lives as long as this part; windows that outlive it find it expired when they are destroyed.
    std::shared_ptr<Private*> token = std::make_shared<Private*>(this);
};

HxUIManager::HxUIManager()
    : m_StandardLayerManager(std::make_unique<HxStandardLayerManager>()), m_Private(std::make_unique<Private>(*this))
{
}

// Defined here because the unique pointer can delete Private only where the type is complete.
HxUIManager::~HxUIManager() = default;

void HxUIManager::SetModelController(HxModelController* controller)
{
    m_ModelController = controller;
    m_Private->timelines.SetModelController(controller);
    // The slot is a lambda, which sigc++ does not track, so the previous controller has to be let
    // go by hand. The recorder listens to m_StepDone, while the redraw hangs on m_UIStepDone.
    m_Private->stepConnection.disconnect();
    if (controller != nullptr)
        m_Private->stepConnection = controller->m_UIStepDone.connect(
            [this](boost::posix_time::ptime, HxModelController::ComputationPhase) { m_Private->OnStepDone(); });
}

bool HxUIManager::AddWindow(std::string name, WindowFactory factory)
{
    // A name already present keeps its factory and its open window, and the result is false.
    return m_Private->registry.emplace(std::move(name), Private::Entry{nullptr, std::move(factory)}).second;
}

void HxUIManager::SetWindow(const std::string& name, wxMDIChildFrame* window)
{
    // An unregistered name gets an entry without a factory: its window can be found while open,
    // but ShowWindow cannot make it again.
    m_Private->registry[name].window = window;
    if (window == nullptr)
        return;
    // Every window is watched through the toolkit's destruction notice, whatever its class.
    std::weak_ptr<Private*> token = m_Private->token;
    // The window can outlive the manager, so the handler holds a weak token instead of a pointer
    // to the manager. The window's address serves for comparison alone, as the object is already
    // being taken apart.
    window->Bind(wxEVT_DESTROY,
                 [token, window](wxWindowDestroyEvent& event)
                 {
                     event.Skip();
                     // Destruction notices of child controls travel up to this frame as well; only
                     // the frame's own may clear the registry.
                     if (event.GetEventObject() != window)
                         return;
                     if (const auto alive = token.lock())
                         (*alive)->OnWindowDestroyed(window);
                 });
}

wxMDIChildFrame* HxUIManager::GetWindow(const std::string& name) const
{
    const auto found = m_Private->registry.find(name);
    // Null stands for an unknown name as well as for a registered window that is not open.
    return found == m_Private->registry.end() ? nullptr : found->second.window;
}

wxMDIChildFrame* HxUIManager::ShowWindow(const std::string& name)
{
    // A window on its way out can still be registered. It counts as closed and a new one is made;
    // when the old one's notice arrives, the entry holds the new pointer and is left alone.
    if (wxMDIChildFrame* open = GetWindow(name); open != nullptr && !open->IsBeingDeleted())
    {
        open->Activate();
        return open;
    }
    const auto found = m_Private->registry.find(name);
    if (found == m_Private->registry.end())
        return nullptr;
    // Copied: the factory may register further names and so move the registry's entries.
    WindowFactory factory = found->second.factory;
    // An empty or blocked slot makes no window. The result is not recorded here: the factory must
    // call SetWindow itself, or the next call would make a second window.
    wxMDIChildFrame* window = !factory.empty() && !factory.blocked() ? factory(name) : nullptr;
    if (auto* layerWindow = dynamic_cast<HxLayerWindow*>(window))
        layerWindow->AddNamedExtents(m_Private->namedExtents);
    if (window != nullptr)
        window->Refresh();
    return window;
}

bool HxUIManager::AddLayerWindow(const std::string& name, HxCreateLayerWindow* factory)
{
    // Ownership passes only on success; after false the factory still belongs to the caller.
    if (!m_Private->layerWindows.emplace(name, factory).second)
        return false;
    // Assigned instead of going through AddWindow: Cleanup empties layerWindows but leaves these
    // registry entries, and AddWindow would refuse a name that is still there.
    m_Private->registry[GetLayerWindowName(name)] = Private::Entry{
        nullptr, [this](std::string registryName) -> wxMDIChildFrame*
        {
            // Cutting eleven characters turns the registry name back into the key of layerWindows,
            // so the prefix set by GetLayerWindowName must keep that length. The factory is looked
            // up at each call, not captured, so an entry left after Cleanup finds null and not a
            // deleted object.
            HxCreateLayerWindow* windowFactory = GetLayerWindow(registryName.substr(11));
            HxLayerWindow* window = windowFactory != nullptr ? windowFactory->CreateLayerWindow(true) : nullptr;
            if (window != nullptr)
            {
                SetWindow(registryName, window);
                SetupStatusbarUpdatingForAllLayers(window);
            }
            return window;
        }};
    return true;
}

HxCreateLayerWindow* HxUIManager::GetLayerWindow(const std::string& name) const
{
    const auto found = m_Private->layerWindows.find(name);
    return found == m_Private->layerWindows.end() ? nullptr : found->second;
}

wxMDIChildFrame* HxUIManager::ShowLayerWindow(const std::string& name)
{
    return ShowWindow(GetLayerWindowName(name));
}

void HxUIManager::SetupStatusbarUpdatingForAllLayers(HxLayerWindow* window)
{
    if (window == nullptr)
        return;
    HxLandweaveStatusbarController& statusBar = m_Private->statusBar;
    const auto clearOnLeaving = [window, &statusBar]
    {
        // The pointer left the view, or the full extent.
        window->SignalLeftView().connect(sigc::mem_fun(statusBar, &HxLandweaveStatusbarController::ClearStatusBar));
        window->SignalLeftFullExtent().connect(
            sigc::mem_fun(statusBar, &HxLandweaveStatusbarController::ClearStatusBar));
    };
    // Connects the layers present at the time of the call; a layer added later gets no status text
    // from here.
    for (HxLayer* layer : window->GetLayerCollection().GetLayers())
    {
        // The name must match exactly, so a derived layer that reports another type name is passed
        // over; the cast then supplies the signals of the concrete class.
        const std::string type = layer->GetTypeName();
        if (type == "HxRasterMapLayer")
        {
            auto* raster = dynamic_cast<HxRasterMapLayer*>(layer);
            if (raster == nullptr)
                continue;
            raster->SignalCellInfo().connect(
                sigc::mem_fun(statusBar, &HxLandweaveStatusbarController::SetStatusStatusBarTextFromRasterMapLayer));
            clearOnLeaving();
        }
        else if (type == "HxNetworkLayer")
        {
            auto* network = dynamic_cast<HxNetworkLayer*>(layer);
            if (network == nullptr)
                continue;
            network->SignalMousePosition().connect(
                sigc::mem_fun(statusBar, &HxLandweaveStatusbarController::SetStatusStatusBarTextFromWorldPoint));
            clearOnLeaving();
        }
        else if (type == "HxGridLayer")
        {
            auto* grid = dynamic_cast<HxGridLayer*>(layer);
            if (grid == nullptr)
                continue;
            grid->SignalCellInfo().connect(
                sigc::mem_fun(statusBar, &HxLandweaveStatusbarController::SetStatusStatusBarTextFromCellInfo));
            clearOnLeaving();
            // Leaving the view forgets the cell too, so that coming back over it reports it again.
            window->SignalLeftView().connect(sigc::mem_fun(*grid, &HxGridLayer::ResetHoverCell));
            window->SignalLeftFullExtent().connect(sigc::mem_fun(*grid, &HxGridLayer::ResetHoverCell));
        }
    }
}

void HxUIManager::SaveOpenWindows()
{
    wxMDIChildFrame* active = m_MDIFrame != nullptr ? m_MDIFrame->GetActiveChild() : nullptr;
    // Finds the name a window is registered under. The pointer refers to a map key, which does not
    // move when other entries are added; unregistered windows give null and are not saved.
    auto registered = [this](const wxMDIChildFrame* window) -> const std::string*
    {
        for (const auto& entry : m_Private->registry)
            if (entry.second.window == window)
                return &entry.first;
        return nullptr;
    };
    if (active != nullptr)
        if (const std::string* name = registered(active))
            m_Private->placements.push_back(*name);
    // The other pages in page order: a page's placement is its place among the pages.
    wxWindow* client = m_MDIFrame != nullptr ? m_MDIFrame->GetClientWindow() : nullptr;
    if (client == nullptr)
        return;
    for (wxWindow* child : client->GetChildren())
    {
        auto* frame = dynamic_cast<wxMDIChildFrame*>(child);
        // The active window was put first above and must not be listed twice.
        if (frame == nullptr || frame == active)
            continue;
        if (const std::string* name = registered(frame))
            m_Private->placements.push_back(*name);
    }
}

void HxUIManager::RestoreOpenWindows()
{
    // Last first, so that the window that was active comes out on top.
    const std::vector<std::string> placements = std::move(m_Private->placements);
    // A vector that was moved from has no specified content, so it is cleared explicitly before
    // the windows open.
    m_Private->placements.clear();
    // Names A, B, C with A active are shown as C, B, A. A name no longer registered makes
    // ShowWindow return null and is passed over.
    for (auto name = placements.rbegin(); name != placements.rend(); ++name)
        ShowWindow(*name);
}

void HxUIManager::InitUI()
{
    // The layer window factories are set up before the standard layers, and Cleanup takes the two
    // down in the opposite order.
    HxCreateLayerWindow::Init();
    m_StandardLayerManager->Init();
}

void HxUIManager::Cleanup()
{
    // The windows are collected first, each one once: a window registered under two names must not
    // be destroyed twice, and the registry changes during the loop below.
    std::vector<wxMDIChildFrame*> open;
    for (const auto& entry : m_Private->registry)
        if (entry.second.window != nullptr && std::find(open.begin(), open.end(), entry.second.window) == open.end())
            open.push_back(entry.second.window);
    for (wxMDIChildFrame* window : open)
    {
        // Forgotten before Destroy, since wxWidgets may put off the actual deletion and its notice
        // until later.
        m_Private->OnWindowDestroyed(window);
        window->Destroy();
    }
    // The tables' data point into the closing project: their registrations go with them.
    for (const auto& table : m_Private->tables)
        m_Private->registry.erase(table.first);
    // Freed after the registrations are gone, because the factories of those entries hold plain
    // pointers to this data.
    m_Private->tables.clear();
    m_Private->stepConnection.disconnect();
    for (auto& factory : m_Private->layerWindows)
        delete factory.second;
    m_Private->layerWindows.clear();
    // The recorder lets the model's ports go before the model is cleared.
    m_Private->timelines.Clear();
    m_Private->timelineLines.clear();
    m_StandardLayerManager->Cleanup(true);
    HxCreateLayerWindow::Cleanup();
}

HxTimelineDataAccumulator& HxUIManager::GetTimelineDataAccumulator()
{
    return m_Private->timelines;
}

std::string HxUIManager::GetTimelineGraphWindowName(const std::string& name, int index)
{
    // Name "flow" without an index gives "TimelineGraphWindowflow"; index 3 adds the separator and
    // "3". The separator keeps "flow3" without an index apart from "flow" with index 3.
    std::string result = "TimelineGraphWindow" + name;
    if (index != -1)
        result += '\x1F' + std::to_string(index);
    return result;
}

bool HxUIManager::AddTimelineGraphWindow(const std::string& name, const std::string& blockName,
                                         const std::string& portName, int index)
{
    // A port that cannot be found gives an empty line, and the window name is registered all the
    // same. The index serves twice: it picks the vector element and tells the windows of one port
    // apart.
    return m_Private->AddTimelineGraphWindow(GetTimelineGraphWindowName(name, index), name,
                                             m_Private->timelines.AddSampledPort(blockName, portName, index));
}

bool HxUIManager::AddTimelineGraphWindow(const std::string& name, HxOutputPortBase* port, int index)
{
    return m_Private->AddTimelineGraphWindow(GetTimelineGraphWindowName(name, index), name,
                                             m_Private->timelines.AddSampledPort(port, index));
}

bool HxUIManager::AddTimelineGraphWindow(const std::string& name, HxTimeLineDataItem* item)
{
    // The recorder takes the item over. Items have no index, so -1 leaves it out of the name.
    return m_Private->AddTimelineGraphWindow(GetTimelineGraphWindowName(name, -1), name,
                                             m_Private->timelines.AddDataItem(item));
}

wxMDIChildFrame* HxUIManager::ShowTimelineGraphWindow(const std::string& name, int index)
{
    // Sizing the window to 400 x 250 is left out: a child frame fills its notebook page.
    return ShowWindow(GetTimelineGraphWindowName(name, index));
}

bool HxUIManager::Private::AddTimelineGraphWindow(const std::string& name, const std::string& title,
                                                  HxTimelineChart::Line line)
{
    // The factory looks the line up by name when it runs. Adding the same name again therefore
    // returns false and keeps the first title, yet the next window made shows the new line.
    timelineLines[name] = std::move(line);
    return manager.AddWindow(name, [this, title](std::string windowName)
                             { return MakeTimelineGraphWindow(windowName, title); });
}

wxMDIChildFrame* HxUIManager::Private::MakeTimelineGraphWindow(const std::string& name,
                                                               const std::string& title)
{
    wxMDIParentFrame* frame = manager.GetMDIFrameWnd();
    if (frame == nullptr)
        return nullptr;
    auto* window = new HxTimelineGraphWindow();
    if (!window->Create(frame, wxID_ANY, LandweaveMFCUISDK::ShownText(title)))
        return nullptr;
    const wxBitmap picture = HxLoadLibraryBitmap(HxTimelineGraphWindowIcon);
    // Without a picture the window keeps its default icon.
    if (picture.IsOk())
    {
        wxIcon icon;
        icon.CopyFromBitmap(picture);
        window->SetIcon(icon);
    }
    HxTimelineGraph& graph = window->GetControl();
    graph.AddTimeline(timelineLines[name]);
    boost::posix_time::ptime start;
    boost::posix_time::ptime end;
    HxSendLandweaveMessage::GetSimulationStartAndEndTime(start, end);
    // A time that was never filled in is not-a-date-time, which counts as special, and then that
    // limit of the graph is left unset.
    if (!start.is_special())
        graph.SetMinimalMinimum(start);
    if (!end.is_special())
        graph.SetMaximalMaximum(end);
    graph.Refresh();
    // Recorded once the window is complete, so a failed creation leaves the entry without a
    // window.
    manager.SetWindow(name, window);
    return window;
}

// Builds the name from block, map name, index and time of both maps, so tables at two times are
// two windows. The order counts too: swapping the maps gives another name.
std::string HxUIManager::GetContingencyTableWindowName(const HxContingencyTableData& data)
{
    const char separator = '\x1F';
    auto map = [](const std::string& block, const HxMapElement::MapID& id)
    {
        return block + separator + id.name + separator + std::to_string(id.index) + separator +
               boost::posix_time::to_simple_string(id.time);
    };
    return "ContingencyTable" + map(data.m_ModelBlock1, data.m_MapID1) + separator +
           map(data.m_ModelBlock2, data.m_MapID2);
}

bool HxUIManager::AddContingencyTableWindow(const HxContingencyTableData& data)
{
    const std::string name = GetContingencyTableWindowName(data);
    if (m_Private->tables.count(name) != 0)
        return false;
    // The caller's data is copied to the heap because the factory and the dialog keep its address,
    // which must not change while further tables are added.
    const HxContingencyTableData* kept =
        m_Private->tables.emplace(name, std::make_unique<HxContingencyTableData>(data)).first->second.get();
    return AddWindow(name,
                     [this, kept](std::string windowName) -> wxMDIChildFrame*
                     {
                         wxMDIParentFrame* frame = GetMDIFrameWnd();
                         if (frame == nullptr)
                             return nullptr;
                         using Window = HxUIWindow<HxContingencyTableViewDlg, HxContingencyTableViewDlg::IDD>;
                         auto* window = new Window(LandweaveMFCUISDK::Resources::LibraryModule());
                         // The dialog gets its data before the window is created, so the data is
                         // already in place during creation.
                         window->GetDialog().SetData(kept);
                         const std::string title =
                             "Contingency table " + kept->m_DisplayName2 + " and " + kept->m_DisplayName1;
                         if (!window->Create(frame, wxID_ANY, LandweaveMFCUISDK::ShownText(title)))
                             return nullptr;
                         const wxBitmap picture = HxLoadLibraryBitmap(HxContingencyTableViewDlg::IDI_WINDOW);
                         if (picture.IsOk())
                         {
                             wxIcon icon;
                             icon.CopyFromBitmap(picture);
                             window->SetIcon(icon);
                         }
                         SetWindow(windowName, window);
                         return window;
                     });
}

wxMDIChildFrame* HxUIManager::ShowContingencyTableWindow(const HxContingencyTableData& data)
{
    return ShowWindow(GetContingencyTableWindowName(data));
}

bool HxUIManager::OnRead(const DOMElement* element)
{
    m_StandardLayerManager->OnRead(element);
    const DOMElement* modelType = nullptr;
    // The search stops at the first child element of that name; text nodes and comments between
    // the elements are skipped.
    for (const DOMNode* child = element != nullptr ? element->getFirstChild() : nullptr;
         child != nullptr && modelType == nullptr; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && xercesc::XMLString::equals(child->getNodeName(), ModelTypeName))
            modelType = static_cast<const DOMElement*>(child);
    if (modelType == nullptr)
    {
        // A missing element means dynamic, the case in which OnWrite leaves it out.
        m_ModelType = LandweaveSDK::Dynamic;
        return true;
    }
    const DOMNode* first = modelType->getFirstChild();
    // An empty element has no first child and gives empty text. Case is ignored, so "Static" is
    // accepted; text that is neither word leaves the model type as it was.
    const std::string text = boost::algorithm::to_lower_copy(Transcode(first != nullptr ? first->getNodeValue() : nullptr));
    if (text == "dynamic")
        m_ModelType = LandweaveSDK::Dynamic;
    else if (text == "static")
        m_ModelType = LandweaveSDK::Static;
    return true;
}

bool HxUIManager::OnWrite(DOMElement* element) const
{
    m_StandardLayerManager->OnWrite(element);
    // Dynamic is not written, since OnRead assumes it when the element is absent.
    if (m_ModelType == LandweaveSDK::Static && element != nullptr)
    {
        xercesc::DOMDocument* document = element->getOwnerDocument();
        DOMElement* modelType = document->createElement(ModelTypeName);
        XMLCh* text = xercesc::XMLString::transcode("static");
        // The text node takes its own copy, so the transcoded buffer can be released right after.
        // The nodes belong to the document and are not deleted here.
        modelType->appendChild(document->createTextNode(text));
        xercesc::XMLString::release(&text);
        element->appendChild(modelType);
    }
    return true;
}

std::map<std::string, LandweaveLib::File::HxFileNameCollection> HxUIManager::GetExternalFileNames() const
{
    // The key must be the one SetExternalFileNames looks for, so both use the same constant.
    return {{StandardLayersEntry, m_StandardLayerManager->GetExternalFileNames()}};
}

void HxUIManager::SetExternalFileNames(const std::map<std::string, LandweaveLib::File::HxFileNameCollection>& files)
{
    const auto found = files.find(StandardLayersEntry);
    // Without that key the standard layers keep the file names they have.
    if (found != files.end())
        m_StandardLayerManager->SetExternalFileNames(found->second);
}

std::string HxUIManager::DescribeModelFile(const std::string&, const std::string& description) const
{
    return description;
}
