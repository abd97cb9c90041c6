#pragma once

#include "LandweaveMFCUISDK/HxRelay.h"

#include <boost/intrusive_ptr.hpp>
#include <sigc++/trackable.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HxCreateLayerBase;
class HxLayer;
class HxLayerWindow;

namespace LandweaveLib::Thread
{
class HxSingleProcessorQueue;
}

/// The recipe of one layer window: a title, an ordered list of layers or layer factories, the
/// index of the layer to make active and the name of a group of standard layers that every window
/// of the group shows as well. `CreateLayerWindow` builds a fresh MDI child with fresh layers; when
/// that window is destroyed, the factory asks its layer factories about unsaved changes and, after
/// one prompt, saves them. The factory outlives its windows.
///
/// Also owns what all layer windows share: the drawing queue (started by `Init`, stopped by
/// `Cleanup`) and the standard layers of each group. Window thread only.
class HxCreateLayerWindow : public sigc::trackable
{
public:
    explicit HxCreateLayerWindow(const std::string& title = std::string());
    HxCreateLayerWindow(const HxCreateLayerWindow&) = delete;
    HxCreateLayerWindow& operator=(const HxCreateLayerWindow&) = delete;
    /// Deletes the layer factories in entry order, then releases the layers. The window stays.
    virtual ~HxCreateLayerWindow();

    /// Deletes all layer factories, releases all layers and empties the list.
    virtual void Clear();
    /// Builds the window: null when there are no entries or no entry yields a layer. The window's
    /// layers are the standard layers (last first) and then the entries' layers in reverse order;
    /// the entry at the active-layer index is active. Without `closable` the window cannot be
    /// closed by the user. While a window built here is open, it is activated and answered instead.
    virtual HxLayerWindow* CreateLayerWindow(bool closable);
    /// Appends a layer shown in every window built.
    virtual void AddLayer(boost::intrusive_ptr<HxLayer> layer);
    /// Appends a layer factory, owned from then on.
    virtual void AddLayer(HxCreateLayerBase* factory);

    /// Removes entry `index`, deleting its factory; an index outside the list is ignored.
    void RemoveLayer(int index);
    /// The layer of entry `index` (null for a factory entry before the first window, or outside).
    boost::intrusive_ptr<HxLayer> GetLayer(int index) const;
    int GetLayerCount() const { return static_cast<int>(m_Entries.size()); }
    /// Whether entry `index`'s factory reports changes of its layer; false without factory or outside.
    bool IsLayerModified(int index) const;
    int GetActiveLayer() const { return m_ActiveLayer; }
    void SetActiveLayer(int index) { m_ActiveLayer = index; }
    void SetStandardLayersGroup(const std::string& group) { m_StandardLayersGroup = group; }
    const std::string& GetStandardLayersGroup() const { return m_StandardLayersGroup; }
    void SetWindowTitle(const std::string& title) { m_Title = title; }
    const std::string& GetWindowTitle() const { return m_Title; }
    /// Whether destroying the window asks to save changed layers.
    void SetSaveChanges(bool save) { m_SaveChanges = save; }
    bool GetSaveChanges() const { return m_SaveChanges; }
    HxLayerWindow* GetLayerWindow() const { return m_Window; }
    bool IsWindowCreated() const { return m_Window != nullptr; }
    /// Destroys the current window, if any; its destruction runs the save prompt as set.
    void CloseWindow() const;

    /// Starts the drawing queue's worker at below-normal priority.
    static void Init();
    /// Stops the drawing queue: waiting drawings are dropped, the running one ends, the worker is
    /// joined.
    static void Cleanup();
    static LandweaveLib::Thread::HxSingleProcessorQueue& GetDrawingQueue();

    static void AddStandardLayer(boost::intrusive_ptr<HxLayer> layer, const std::string& group);
    /// Removes element `index` of the group; an absent group or index changes nothing.
    static void RemoveStandardLayer(int index, const std::string& group);
    static int GetStandardLayerCount(const std::string& group);
    /// All group names in key order, also of groups that became empty.
    static std::vector<std::string> GetStandardLayerGroupNames();

    /// Zoom limits of every new window's view, used when both are positive.
    static double m_ZoomLowerBound;
    static double m_ZoomUpperBound;
    static std::map<std::string, std::vector<boost::intrusive_ptr<HxLayer>>> m_sStandardLayers;

protected:
    /// The change callback of the layer factories: closes the window without asking to save.
    void OnLayerChanged();
    /// The prompt and the saves when the window is destroyed.
    void OnWindowDestroyed(HxLayerWindow* window);

private:
    struct Entry
    {
        std::unique_ptr<HxCreateLayerBase> factory;
        boost::intrusive_ptr<HxLayer> layer;
    };

    std::string m_Title;
    std::vector<Entry> m_Entries;
    int m_ActiveLayer = 0;
    std::string m_StandardLayersGroup;
    HxLayerWindow* m_Window = nullptr;
    bool m_SaveChanges = true;
    // Change callbacks may come from a simulation thread; the window is closed on the window thread.
    LandweaveMFCUISDK::HxRelay m_Relay;
};
