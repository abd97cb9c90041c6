#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <wx/vlbox.h>

#include <functional>
#include <optional>
#include <vector>

class HxCanvas;
class HxLayerCollection;
class wxButton;

/// The map list's messages to its bar, delivered as calls on the window thread.
namespace HxMapListMessage
{
/// The user selected another layer.
constexpr unsigned SelectionChanged = 0x0400 + 251;
/// An item drawer changed its layer.
constexpr unsigned ItemChanged = 0x0400 + 252;
/// The user moved a layer.
constexpr unsigned OrderChanged = 0x0400 + 253;
} // namespace HxMapListMessage

/// The height of a map-list line for a font of `textHeight` pixels: 8 more, at least 29.
int HxMapListItemHeight(int textHeight);

/// Moves the layer at `source` so that it lands before the layer that was at `target` (`target`
/// may be the count: after the last). Answers the layer's new index, or nothing, changing nothing,
/// when `source` is not an index of `layers`, `target` is beyond the count, or the two give no move.
std::optional<std::size_t> HxMoveLayer(std::vector<HxLayer*>& layers, int source, int target);

/// Where the drop line of a map-list item goes: the y of the line's centre for the item at `index`
/// drawn in `rect` of a list of `count` items whose drop target is `dropTarget` — the item's top
/// edge when it is the target, its bottom edge when it is the last and the target is after it.
std::optional<int> HxMapListDropLine(int index, int count, int dropTarget, const HxPixelRect& rect);

/// Paints a map-list line: the layer's item drawer, then the drop line, black and 3 pixels wide.
void HxPaintMapListItem(HxCanvas& canvas, HxLayer& layer, const HxPixelRect& rect, unsigned itemState,
                        int index, int count, int dropTarget);

/// Dragging a layer to another place in the map list, without the window: a press on an item may
/// start a drag; moves beyond 5 pixels of the press choose the drop target; the release moves the
/// pressed layer there, provided it is still where it was pressed.
class HxMapListDrag
{
public:
    /// A drag may start at the item `index` showing `layer`, pressed at (x, y).
    void Press(int x, int y, int index, const HxLayer* layer);
    /// The pointer moved to (x, y) over the item `itemUnder` (-1: none) of `count` items of height
    /// `itemHeight`; answers whether the drop target changed.
    bool Move(int x, int y, int itemUnder, int count, int itemHeight);
    /// Ends the drag and moves the layer in `layers`; answers the moved layer's new index, or
    /// nothing when nothing moved (no drag, no new place, or the pressed layer or the target no
    /// longer where they were).
    std::optional<std::size_t> Release(std::vector<HxLayer*>& layers);
    /// Forgets any drag.
    void Cancel();

    bool IsDragging() const { return m_Dragging; }
    int GetSource() const { return m_Source; }
    int GetDropTarget() const { return m_DropTarget; }

private:
    bool m_Dragging = false;
    int m_PressX = 0;
    int m_PressY = 0;
    int m_Source = -1;
    int m_DropTarget = -1;
    const HxLayer* m_Layer = nullptr;
};

/// The owner-drawn list of a layer window's layers: each line is painted by its layer's item
/// drawer, to which the list passes clicks; the user selects the active layer and drags layers to
/// reorder them. The collection is not owned. Window thread only.
class HxMapListBox : public wxVListBox,
                     public HxLayer::HxMapListItemDrawer::HxMapListItemDrawerObserver,
                     public sigc::trackable
{
public:
    /// `notify` receives the messages of `HxMapListMessage`.
    HxMapListBox(wxWindow* parent, wxWindowID id, std::function<void(unsigned)> notify);
    ~HxMapListBox() override;

    void SetCollection(HxLayerCollection* collection);
    HxLayerCollection* GetCollection() const { return m_Collection; }
    /// One line per layer of the collection, keeping the selected index.
    void Refill();
    /// The toolkit shows the scroll bar exactly when the lines do not fit; this repaints.
    void UpdateScrollBar();
    int GetItemHeight() const { return HxMapListItemHeight(m_TextHeight); }
    const HxMapListDrag& GetDrag() const { return m_Drag; }

    // The pointer, in client pixels; the toolkit's events come here.
    void OnPress(unsigned flags, int x, int y);
    void OnMove(int x, int y);
    void OnRelease(unsigned flags, int x, int y);

    void OnItemChanged() override;
    void OnRepaint() override;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    HxLayer* LayerAt(int index) const;
    /// The item under client point y; -1 when none.
    int ItemAt(int y) const;
    /// Makes the list an observer of the layer's drawer until the layer leaves the list or dies.
    void Observe(HxLayer& layer);
    /// Leaves the drawers of the observed layers that are not in `keep`.
    void LeaveDrawers(const std::vector<HxLayer*>& keep);

    HxLayerCollection* m_Collection = nullptr;
    std::function<void(unsigned)> m_Notify;
    int m_TextHeight;
    HxMapListDrag m_Drag;
    /// A layer whose drawer the list observes, with the connection to its destroyed signal.
    struct Observed
    {
        HxLayer* layer;
        sigc::connection destroyed;
    };
    /// The layers whose drawers the list observes; a layer that dies leaves the list by its
    /// destroyed signal, so the list never reaches a drawer that has gone. A layer that the list
    /// leaves (or that outlives it) is disconnected, so it never reaches the list either.
    std::vector<Observed> m_Observed;
};

/// The docking bar of a layer window that lists the window's layers: the map list and the
/// "LayerManager" button, which is enabled while the window has a pool of available layers.
/// Window thread only.
class HxMapListBar : public HxBarBase
{
public:
    static constexpr int ListBoxId = 123;
    static constexpr int LayerManagerButtonId = 3333;

    explicit HxMapListBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxMapListBar() override;

    /// Gives the list the window's collection, refills it and enables the button.
    void UpdateState() override;
    /// Selects the line and updates the scroll bar.
    void SetCurSel(int index);

    /// Emitted after the user selected a layer in the list.
    sigc::signal<void>& SignalLayerSelected() { return m_SignalLayerSelected; }
    HxMapListBox* GetListBox() const { return m_List; }
    wxButton* GetLayerManagerButton() const { return m_Button; }

    /// The list's messages (`HxMapListMessage`); answers 0.
    long OnListMessage(unsigned message);

private:
    void OnSize(wxSizeEvent& event);
    void OnLayerManager(wxCommandEvent& event);

    sigc::signal<void> m_SignalLayerSelected;
    HxMapListBox* m_List;
    wxButton* m_Button;
};
