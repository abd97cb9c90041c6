#pragma once

#include "LandweaveLib/HxFileNameCollection.h"

#include <sigc++/slot.h>
#include <xercesc/dom/DOMElement.hpp>

#include <map>
#include <memory>
#include <string>

class HxCreateLayerWindow;
struct HxContingencyTableData;
class HxLayerWindow;
class HxModelController;
class HxOutputPortBase;
class HxTimeLineDataItem;
class HxTimelineDataAccumulator;
class HxSettings;
class HxStandardLayerManager;
class wxMDIChildFrame;
class wxMDIParentFrame;

namespace LandweaveSDK
{
/// What a model's user interface shows: a model that runs in time, or one computed once.
enum HxModelType : int
{
    Dynamic = 0,
    Static = 1
};
} // namespace LandweaveSDK

/// The hub of a model's user interface: a registry of named MDI child windows created on first
/// demand, the layer windows made by registered layer-window factories and wired to the status bar,
/// the placements of the open windows, the user-interface state of the project's `GuiSettings`
/// element, and the redraw of the open layer windows after every pass. A plug-in derives its own
/// manager, keeps one for its whole life and answers it from its "Construct".
///
/// Window thread only. The after-pass redraw listens to the controller's window-thread step signal.
class HxUIManager
{
public:
    /// Model-block name to display name.
    class HxModelBlockNames
    {
    public:
        /// Sets or replaces the display name of `name`.
        void AddModelBlock(const std::string& name, const std::string& displayName);
        /// The display name of `name`; the empty text when it is unknown (nothing is inserted).
        const std::string& operator[](const std::string& name) const;

    private:
        std::map<std::string, std::string> m_Names;
    };

    /// Makes the window registered under the name it is called with, and registers it with
    /// `SetWindow`; answers it, or null.
    using WindowFactory = sigc::slot<wxMDIChildFrame*, std::string>;

    HxUIManager();
    HxUIManager(const HxUIManager&) = delete;
    HxUIManager& operator=(const HxUIManager&) = delete;
    virtual ~HxUIManager();

    /// Starts the layer windows' drawing queue, then sets up the standard layers. A plug-in's
    /// override calls this first, then registers its windows.
    virtual void InitUI();
    /// Destroys the open registered windows, stops listening to the controller, deletes the
    /// layer-window factories, cleans up the standard layers and stops the drawing queue. The
    /// registry stays.
    virtual void Cleanup();
    /// Reads the standard layers and "ModelType" from the project's `GuiSettings` element.
    virtual bool OnRead(const xercesc::DOMElement* element);
    /// Writes the standard layers, and "ModelType" for a static model.
    virtual bool OnWrite(xercesc::DOMElement* element) const;
    /// "Standard layers" with the standard layers' files.
    virtual std::map<std::string, LandweaveLib::File::HxFileNameCollection> GetExternalFileNames() const;
    /// Passes the "Standard layers" entry, if any, to the standard layers; ignores the rest.
    virtual void SetExternalFileNames(const std::map<std::string, LandweaveLib::File::HxFileNameCollection>& files);
    /// What the user reads for the file described `description` among the external files of the
    /// model block `block` (the export dialog's rows): the words of the pages that show the file.
    /// This manager shows no block's files: the description as it is.
    virtual std::string DescribeModelFile(const std::string& block, const std::string& description) const;

    void SetDllInstance(void* module) { m_DllInstance = module; }
    void* GetDllInstance() const { return m_DllInstance; }
    void SetMDIFrameWnd(wxMDIParentFrame* frame) { m_MDIFrame = frame; }
    wxMDIParentFrame* GetMDIFrameWnd() const { return m_MDIFrame; }
    void SetSettings(HxSettings* settings) { m_Settings = settings; }
    HxSettings* GetSettings() const { return m_Settings; }
    void SetModelType(LandweaveSDK::HxModelType type) { m_ModelType = type; }
    LandweaveSDK::HxModelType GetModelType() const { return m_ModelType; }
    /// Stores the controller, hands it to the time-line recorder, and redraws the open layer windows
    /// and time-line graphs after each pass it reports on the window thread. Called once.
    void SetModelController(HxModelController* controller);
    HxModelController* GetModelController() const { return m_ModelController; }
    HxModelBlockNames& GetModelBlockNames() { return m_ModelBlockNames; }
    /// How many warnings the model's programs gave during the simulation action that ended last, as
    /// the host counted them from its message function (each distinct warning once). The host sets
    /// it right before it emits the controller's window-thread signal of ended actions, whose slots
    /// read it; 0 until then.
    void SetProgramWarnings(int count) { m_ProgramWarnings = count; }
    int GetProgramWarnings() const { return m_ProgramWarnings; }
    HxStandardLayerManager& GetStandardLayerManager() { return *m_StandardLayerManager; }

    /// Registers `factory` under `name`; false, keeping the first registration, when the name is taken.
    bool AddWindow(std::string name, WindowFactory factory);
    /// Records `window` under `name` (registering the name without a factory when it is new) and
    /// forgets it again when it is destroyed.
    void SetWindow(const std::string& name, wxMDIChildFrame* window);
    /// The window registered under `name`; null when there is none.
    wxMDIChildFrame* GetWindow(const std::string& name) const;
    /// Activates the window of `name`, or makes it through its factory; null when neither works.
    wxMDIChildFrame* ShowWindow(const std::string& name);

    /// Registers `factory` (owned from then on) under `name` and its window under "LayerWindow" +
    /// `name`; false, storing nothing, when a factory of that name exists.
    bool AddLayerWindow(const std::string& name, HxCreateLayerWindow* factory);
    HxCreateLayerWindow* GetLayerWindow(const std::string& name) const;
    /// `ShowWindow` of "LayerWindow" + `name`.
    wxMDIChildFrame* ShowLayerWindow(const std::string& name);

    /// Records a time line of the port (element `index` of a vector port), or of `item` (owned from
    /// then on), and registers its graph window under the name and index; the window, made on first
    /// demand, shows the line last given for that name and index over the simulation's start to end.
    /// False when that window was registered before.
    bool AddTimelineGraphWindow(const std::string& name, const std::string& blockName,
                                const std::string& portName, int index);
    bool AddTimelineGraphWindow(const std::string& name, HxOutputPortBase* port, int index);
    bool AddTimelineGraphWindow(const std::string& name, HxTimeLineDataItem* item);
    /// Activates or makes the graph window of the name and index; null when none is registered.
    wxMDIChildFrame* ShowTimelineGraphWindow(const std::string& name, int index);
    /// The registry name of a graph window: the name, and the index unless it is -1.
    static std::string GetTimelineGraphWindowName(const std::string& name, int index);

    /// Keeps a copy of `data` and registers the window of its table; false, changing nothing, when a
    /// table of the same maps is registered.
    bool AddContingencyTableWindow(const HxContingencyTableData& data);
    /// Activates or makes the window of the table of `data`; null when none is registered.
    wxMDIChildFrame* ShowContingencyTableWindow(const HxContingencyTableData& data);
    /// The registry name of a table's window: its blocks and map ids, joined by U+001F, which
    /// neither an XML id nor a time text holds, so that different tables never share a name.
    static std::string GetContingencyTableWindowName(const HxContingencyTableData& data);

    /// Appends the placement of every open registered window, the active one first.
    void SaveOpenWindows();
    /// Shows the windows of the saved placements from the last to the first, applies each
    /// placement, and empties the list.
    void RestoreOpenWindows();

protected:
    std::string GetLayerWindowName(const std::string& name) const { return "LayerWindow" + name; }
    /// Shows the cell under the pointer of the window's raster-map layers in the status bar.
    void SetupStatusbarUpdatingForAllLayers(HxLayerWindow* window);
    HxTimelineDataAccumulator& GetTimelineDataAccumulator();

    HxModelBlockNames m_ModelBlockNames;

private:
    struct Private;

    void* m_DllInstance = nullptr;
    wxMDIParentFrame* m_MDIFrame = nullptr;
    HxModelController* m_ModelController = nullptr;
    HxSettings* m_Settings = nullptr;
    std::unique_ptr<HxStandardLayerManager> m_StandardLayerManager;
    LandweaveSDK::HxModelType m_ModelType = LandweaveSDK::Dynamic;
    int m_ProgramWarnings = 0;
    std::unique_ptr<Private> m_Private;
};
