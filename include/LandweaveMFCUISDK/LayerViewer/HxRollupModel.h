#pragma once

#include <functional>
#include <string>
#include <vector>

namespace LandweaveMFCUISDK::LayerViewer
{

/// A tool panel as the roll-up pages and the tool bar see it: something that re-reads the layer
/// window's state into its controls.
class HxToolPanel
{
public:
    virtual ~HxToolPanel();
    /// Re-reads the layer window's state (the active layer, the mouse tool, the history). Named so
    /// that it never overrides the toolkit's own repaint call of a panel window.
    virtual void UpdateState() = 0;
};

/// The page bookkeeping of a roll-up control: a column of captioned pages, each a panel that is
/// shown below its caption when the page is expanded. Pages are appended enabled and collapsed;
/// only an enabled page expands, and a change of the enabled state collapses the page. Indices
/// outside the pages are ignored. The model owns the panels of its pages and gives each to its
/// disposer when the page is removed or the model ends. Window thread only.
class HxRollupModel
{
public:
    struct Page
    {
        HxToolPanel* panel = nullptr;
        std::string caption;
        bool expanded = false;
        bool enabled = true;
    };

    /// Told after the pages changed, so that a view can follow. The removed page's panel has been
    /// disposed of when `OnPageRemoved` comes.
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void OnPageInserted(int index) = 0;
        virtual void OnPageRemoved(int index) = 0;
        /// The page's expanded or enabled state changed.
        virtual void OnPageChanged(int index) = 0;
    };

    using PanelDisposer = std::function<void(HxToolPanel*)>;

    /// Without a disposer, panels are deleted.
    explicit HxRollupModel(PanelDisposer disposer = {});
    HxRollupModel(const HxRollupModel&) = delete;
    HxRollupModel& operator=(const HxRollupModel&) = delete;
    /// Disposes of the panels of the pages still there, last first; the listener is not told.
    ~HxRollupModel();

    void SetListener(Listener* listener) { m_Listener = listener; }

    /// Appends an enabled, collapsed page for `panel` (owned from now on) and answers its index.
    int InsertPage(const std::string& caption, HxToolPanel* panel);
    /// Removes the page and disposes of its panel; the later pages move up by one.
    void RemovePage(int index);
    /// Expands or collapses the page; a disabled page does not change.
    void ExpandPage(int index, bool expand);
    /// Enables or disables the page; a change of the state also collapses it.
    void EnablePage(int index, bool enable);

    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
    /// The page at `index`; null outside the pages.
    const Page* GetPage(int index) const;

private:
    bool IsPage(int index) const { return index >= 0 && index < GetPageCount(); }
    void Dispose(HxToolPanel* panel);

    std::vector<Page> m_Pages;
    PanelDisposer m_Disposer;
    Listener* m_Listener = nullptr;
};

} // namespace LandweaveMFCUISDK::LayerViewer
