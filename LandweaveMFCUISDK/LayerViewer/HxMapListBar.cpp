/*
 * Shows a window's layers as a list of rows that can be selected and dragged into a new order,
 * with a button below it. Mouse events reach the list box, which selects the row, offers the click
 * to the layer's own drawer and only then lets `HxMapListDrag` follow the pointer. A finished drag
 * reorders the collection's layer vector in place. The box reports changes through its notify
 * callback, and the bar turns these into calls on the layer window. Rows are known by index, so
 * `SetCollection` and `Refill` have to run when the collection or its size changes.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxMapListBar.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/CLayerManagerDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

// A text height of 16 gives the minimum of 29, and one of 24 gives 32.
int HxMapListItemHeight(int textHeight)
{
    return std::max(textHeight + 8, 29);
}

// `target` names a gap between rows, counted before the move: 0 is above the first row and `count`
// is below the last. With A B C D, source 0 and target 3 give B C A D and return 2; source 3 and
// target 1 give A D B C and return 1.
std::optional<std::size_t> HxMoveLayer(std::vector<HxLayer*>& layers, int source, int target)
{
    const int count = static_cast<int>(layers.size());
    // The gaps just above and just below the source row would leave the order as it is, so they
    // count as no move.
    if (source < 0 || source >= count || target < 0 || target > count || target == source ||
        target == source + 1)
        return std::nullopt;
    HxLayer* moved = layers[static_cast<std::size_t>(source)];
    layers.erase(layers.begin() + source);
    // Erasing the source shifts the later rows up by one, so a gap below it has to be lowered by
    // one.
    const int landing = source < target ? target - 1 : target;
    layers.insert(layers.begin() + landing, moved);
    return static_cast<std::size_t>(landing);
}

// A gap is drawn by the row below it, at that row's top. The gap after the last row has no such
// row, so the last row draws it at its own bottom.
std::optional<int> HxMapListDropLine(int index, int count, int dropTarget, const HxPixelRect& rect)
{
    if (dropTarget == index)
        return rect.top + 1;
    if (index == count - 1 && dropTarget == count)
        return rect.bottom - 2;
    return std::nullopt;
}

void HxPaintMapListItem(HxCanvas& canvas, HxLayer& layer, const HxPixelRect& rect, unsigned itemState,
                        int index, int count, int dropTarget)
{
    if (HxLayer::HxMapListItemDrawer* drawer = layer.GetMapListItemDrawer())
        drawer->Draw(canvas, rect, itemState);
    // Painted after the drawer so that the row's content can't cover it. The line reaches from y -
    // 1 to y + 2, which keeps it within the row: a row from 0 to 29 gets 0 to 3 at the top or 26
    // to 29 at the bottom.
    if (const std::optional<int> y = HxMapListDropLine(index, count, dropTarget, rect))
        canvas.FillRect(HxPixelRect{rect.left, *y - 1, rect.right, *y + 2}, 0x00000000u);
}

// The drop target starts at the source row, which `HxMoveLayer` treats as no move, so a plain
// click leaves the order alone.
void HxMapListDrag::Press(int x, int y, int index, const HxLayer* layer)
{
    m_PressX = x;
    m_PressY = y;
    m_Dragging = true;
    m_Source = index;
    m_DropTarget = index;
    m_Layer = layer;
}

// Returns true only when the drop target changed, which tells the caller to repaint. Movement of
// up to 5 pixels in both directions still counts as a click.
bool HxMapListDrag::Move(int x, int y, int itemUnder, int count, int itemHeight)
{
    if (!m_Dragging || count <= 0 || itemHeight <= 0)
        return false;
    if (std::abs(x - m_PressX) <= 5 && std::abs(y - m_PressY) <= 5)
        return false;
    // Beyond the lines the nearest line counts.
    int item = itemUnder;
    if (item < 0)
        item = y < 0 ? 0 : count - 1;
    int target = item;
    // Rows share one height and the list scrolls by whole rows, so the remainder is the position
    // within the row. With a height of 29, y = 50 lies 21 pixels into row 1, past the middle at
    // 14, and the target becomes 2. The last row gives the gap below it in either half.
    if (item == count - 1 || (y % itemHeight) > itemHeight / 2)
        ++target;
    if (target == m_DropTarget)
        return false;
    m_DropTarget = target;
    return true;
}

// The state is copied before `Cancel` clears it, so the drag is over whatever the result. The
// layer at the source index must still be the one pressed, because the list may have changed
// during the drag; the stored pointer is only compared.
std::optional<std::size_t> HxMapListDrag::Release(std::vector<HxLayer*>& layers)
{
    const int source = m_Source;
    const int target = m_DropTarget;
    const HxLayer* layer = m_Layer;
    const bool dragging = m_Dragging;
    Cancel();
    if (!dragging || source < 0 || static_cast<std::size_t>(source) >= layers.size() ||
        layers[static_cast<std::size_t>(source)] != layer)
        return std::nullopt;
    return HxMoveLayer(layers, source, target);
}

void HxMapListDrag::Cancel()
{
    m_Dragging = false;
    m_Source = -1;
    // No row has index -1, so no drop line is drawn after this.
    m_DropTarget = -1;
    m_Layer = nullptr;
}

namespace
{
unsigned LeftButtonAndKeyFlags(const wxMouseEvent& event)
{
    unsigned flags = 0;
    if (event.LeftIsDown())
        flags |= HxMouseLeftButton;
    if (event.ShiftDown())
        flags |= HxMouseShift;
    if (event.ControlDown())
        flags |= HxMouseControl;
    return flags;
}
} // namespace

HxMapListBox::HxMapListBox(wxWindow* parent, wxWindowID id, std::function<void(unsigned)> notify)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE), m_Notify(std::move(notify)),
      m_TextHeight(GetCharHeight())
{
    SetBackgroundColour(*wxWHITE);
    // These handlers don't skip the event, so the base class's own click handling doesn't run, and
    // focus and selection have to be set here. The second press of a double click arrives as its
    // own event type and needs the same handler.
    const auto press = [this](wxMouseEvent& event)
    {
        SetFocus();
        OnPress(LeftButtonAndKeyFlags(event), event.GetX(), event.GetY());
    };
    Bind(wxEVT_LEFT_DOWN, press);
    Bind(wxEVT_LEFT_DCLICK, press);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { OnMove(event.GetX(), event.GetY()); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event)
         { OnRelease(LeftButtonAndKeyFlags(event), event.GetX(), event.GetY()); });
}

HxMapListBox::~HxMapListBox()
{
    // With nothing to keep, the box leaves each drawer and disconnects each destroyed signal, so
    // none of them can call into a deleted window.
    LeaveDrawers({});
}

void HxMapListBox::SetCollection(HxLayerCollection* collection)
{
    // The drag's indices belong to the old collection. Setting the same collection again lets a
    // running drag go on.
    if (collection != m_Collection)
        m_Drag.Cancel();
    m_Collection = collection;
}

HxLayer* HxMapListBox::LayerAt(int index) const
{
    if (m_Collection == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= m_Collection->GetLayerCount())
        return nullptr;
    return m_Collection->GetLayer(static_cast<std::size_t>(index));
}

int HxMapListBox::ItemAt(int y) const
{
    const int item = VirtualHitTest(y);
    return item == wxNOT_FOUND ? -1 : item;
}

// Can be called repeatedly for one layer. The drawer is asked for and checked on each call, so a
// replaced drawer gets this observer too, while the destroyed signal is connected once per layer.
void HxMapListBox::Observe(HxLayer& layer)
{
    HxLayer::HxMapListItemDrawer* drawer = layer.GetMapListItemDrawer();
    if (drawer == nullptr)
        return;
    const auto& observers = drawer->GetObservers();
    if (std::find(observers.begin(), observers.end(), this) == observers.end())
        drawer->AddObserver(this);
    if (std::any_of(m_Observed.begin(), m_Observed.end(),
                    [&layer](const Observed& observed) { return observed.layer == &layer; }))
        return;
    // Dropping the record of a destroyed layer keeps `LeaveDrawers` from following a dangling
    // pointer.
    const auto forget = [this](HxLayer* gone)
    {
        m_Observed.erase(std::remove_if(m_Observed.begin(), m_Observed.end(),
                                        [gone](const Observed& observed) { return observed.layer == gone; }),
                         m_Observed.end());
    };
    m_Observed.push_back(Observed{&layer, layer.SignalDestroyed().connect(forget)});
}

void HxMapListBox::LeaveDrawers(const std::vector<HxLayer*>& keep)
{
    for (auto it = m_Observed.begin(); it != m_Observed.end();)
    {
        if (std::find(keep.begin(), keep.end(), it->layer) != keep.end())
        {
            ++it;
            continue;
        }
        if (HxLayer::HxMapListItemDrawer* drawer = it->layer->GetMapListItemDrawer())
            drawer->RemoveObserver(this);
        it->destroyed.disconnect();
        it = m_Observed.erase(it);
    }
}

// The selection is kept by index, not by layer: index 5 is cleared if only 3 layers remain. The
// item count must be set first, as the selection has to lie within it.
void HxMapListBox::Refill()
{
    if (m_Collection == nullptr)
        return;
    const int selected = GetSelection();
    const std::vector<HxLayer*>& layers = m_Collection->GetLayers();
    LeaveDrawers(layers);
    for (HxLayer* layer : layers)
        Observe(*layer);
    SetItemCount(layers.size());
    SetSelection(selected >= 0 && static_cast<std::size_t>(selected) < layers.size() ? selected
                                                                                     : wxNOT_FOUND);
    UpdateScrollBar();
}

void HxMapListBox::UpdateScrollBar()
{
    RefreshAll();
}

void HxMapListBox::OnPress(unsigned flags, int x, int y)
{
    m_Drag.Cancel();
    if (m_Collection == nullptr)
        return;
    const int before = GetSelection();
    const int item = ItemAt(y);
    HxLayer* layer = LayerAt(item);
    if (layer == nullptr)
        return;
    // A row that can't be selected still passes the press to its drawer, but it can't start a
    // drag.
    const bool selectable = layer->GetSetting("selectable") != "false";
    if (selectable)
    {
        SetSelection(item);
        // `SetSelection` sends no event of its own, so the change is reported here.
        if (item != before)
            m_Notify(HxMapListMessage::SelectionChanged);
        // The selection may have refilled the list.
        layer = LayerAt(item);
        if (layer == nullptr)
            return;
    }
    Observe(*layer);
    HxLayer::HxMapListItemDrawer* drawer = layer->GetMapListItemDrawer();
    const bool used = drawer != nullptr && drawer->OnLButtonDown(flags, x, y);
    if (used || !selectable)
        return;
    m_Drag.Press(x, y, item, layer);
}

void HxMapListBox::OnMove(int x, int y)
{
    if (!m_Drag.IsDragging() || m_Collection == nullptr)
        return;
    if (m_Drag.Move(x, y, ItemAt(y), static_cast<int>(m_Collection->GetLayerCount()), GetItemHeight()))
        Refresh(true);
}

void HxMapListBox::OnRelease(unsigned flags, int x, int y)
{
    // The selected layer's drawer gets the release first, whichever row is under the pointer. If
    // it uses the release, the drag ends without a move.
    if (HxLayer* selected = LayerAt(GetSelection()))
    {
        Observe(*selected);
        HxLayer::HxMapListItemDrawer* drawer = selected->GetMapListItemDrawer();
        if (drawer != nullptr && drawer->OnLButtonUp(flags, x, y))
        {
            m_Drag.Cancel();
            return;
        }
    }
    if (m_Collection == nullptr || m_Drag.GetSource() < 0)
    {
        m_Drag.Cancel();
        return;
    }
    const std::optional<std::size_t> moved = m_Drag.Release(m_Collection->GetLayers());
    if (moved)
    {
        m_Notify(HxMapListMessage::OrderChanged);
        // The selection follows the moved layer to its new index; otherwise it would stay on
        // whichever layer now has the old one.
        SetSelection(static_cast<int>(*moved));
    }
    Refresh(true);
}

void HxMapListBox::OnItemChanged()
{
    m_Notify(HxMapListMessage::ItemChanged);
    Refresh(false);
}

void HxMapListBox::OnRepaint()
{
    Refresh(true);
}

wxCoord HxMapListBox::OnMeasureItem(size_t /*n*/) const
{
    return GetItemHeight();
}

// Left empty so that the base class paints no selection highlight; the drawer learns of the
// selection through the item state.
void HxMapListBox::OnDrawBackground(wxDC& /*dc*/, const wxRect& /*rect*/, size_t /*n*/) const {}

void HxMapListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    HxLayer* layer = LayerAt(static_cast<int>(n));
    if (layer == nullptr)
        return;
    const unsigned state = IsSelected(n) ? HxItemStateSelected : 0u;
    const HxPixelRect item{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    const int count = static_cast<int>(m_Collection->GetLayerCount());
    cairo_t* context = nullptr;
    if (wxGraphicsContext* graphics = dc.GetGraphicsContext())
        context = static_cast<cairo_t*>(graphics->GetNativeContext());
    // Drawers need a cairo context. Without one the row shows just the map name as text.
    if (context != nullptr)
    {
        HxCanvas canvas(context);
        HxPaintMapListItem(canvas, *layer, item, state, static_cast<int>(n), count, m_Drag.GetDropTarget());
        return;
    }
    dc.DrawText(LandweaveMFCUISDK::ShownText(layer->GetSetting("mapname")), rect.x + 4, rect.y + 4);
}

// The list and the button are child windows, which wxWidgets deletes with their parent, so the raw
// pointers need no cleanup. The button stays disabled until `UpdateState` finds a layer pool.
HxMapListBar::HxMapListBar(wxWindow* parent, wxWindowID id)
    : HxBarBase(parent, id),
      m_List(new HxMapListBox(this, ListBoxId, [this](unsigned message) { OnListMessage(message); })),
      m_Button(new wxButton(this, LayerManagerButtonId, "LayerManager", wxPoint(0, 0), wxSize(110, 25),
                            wxBU_EXACTFIT))
{
    m_Button->Disable();
    Bind(wxEVT_SIZE, &HxMapListBar::OnSize, this);
    m_Button->Bind(wxEVT_BUTTON, &HxMapListBar::OnLayerManager, this);
}

HxMapListBar::~HxMapListBar() = default;

void HxMapListBar::UpdateState()
{
    HxLayerWindow* window = GetLayerWindow();
    if (window == nullptr)
        return;
    // The collection has to be set before `Refill`, which reads the layers from it.
    m_List->SetCollection(&window->GetLayerCollection());
    m_List->Refill();
    m_Button->Enable(window->GetCore().GetLayerPool() != nullptr);
}

// An index outside the list clears the selection. No `SelectionChanged` follows, since only a
// press sends it.
void HxMapListBar::SetCurSel(int index)
{
    m_List->SetSelection(
        index >= 0 && static_cast<std::size_t>(index) < m_List->GetItemCount() ? index : wxNOT_FOUND);
    m_List->UpdateScrollBar();
}

long HxMapListBar::OnListMessage(unsigned message)
{
    HxLayerWindow* window = GetLayerWindow();
    if (window == nullptr)
        return 0;
    if (message == HxMapListMessage::SelectionChanged)
    {
        const int selected = m_List->GetSelection();
        HxLayerCollection& collection = window->GetLayerCollection();
        if (selected < 0 || static_cast<std::size_t>(selected) >= collection.GetLayerCount())
            return 0;
        // Activating the layer may refill or scroll the list, so the first visible row is
        // remembered and restored if it still exists.
        const std::size_t top = m_List->GetVisibleRowsBegin();
        window->SetActiveLayer(collection.GetLayer(static_cast<std::size_t>(selected)));
        window->ShowToolsForActiveLayer();
        if (top < m_List->GetItemCount())
            m_List->ScrollToRow(top);
        m_List->UpdateScrollBar();
        m_SignalLayerSelected.emit();
    }
    else if (message == HxMapListMessage::OrderChanged)
    {
        if (HxLayerViewBase* view = window->GetLayerView())
            view->Redraw();
    }
    return 0;
}

void HxMapListBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    // A client area of 200 by 300 gives a list of 190 by 270 and a button 180 wide at y = 280. The
    // lower bound of 0 matters because wxWidgets reads a size of -1 as a default.
    m_List->SetSize(5, 5, std::max(client.x - 10, 0), std::max(client.y - 30, 0));
    m_Button->SetSize(5, client.y - 20, static_cast<int>(client.x * 0.9), 20);
}

void HxMapListBar::OnLayerManager(wxCommandEvent& /*event*/) {}
