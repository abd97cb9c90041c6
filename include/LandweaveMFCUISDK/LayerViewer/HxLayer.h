#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <sigc++/signal.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class HxCanvas;
class HxDrawingSurface;
class HxLayerCollection;
class HxLegendDataProvider;
class HxMapLegend;
class HxPixel2WorldCoorConv;

/// The cursor a layer wants over the view: none, the system arrow, or a cursor of the language
/// resources by number (`HxResourceManager::GetCursor`). The view makes the toolkit cursor from it.
struct HxLayerCursor
{
    enum Kind
    {
        ENone = 0,
        EArrow = 1,
        EResource = 2
    };

    static HxLayerCursor None() { return HxLayerCursor{ENone, 0}; }
    static HxLayerCursor Arrow() { return HxLayerCursor{EArrow, 0}; }
    static HxLayerCursor Resource(unsigned short id) { return HxLayerCursor{EResource, id}; }

    bool operator==(const HxLayerCursor& other) const { return kind == other.kind && id == other.id; }
    bool operator!=(const HxLayerCursor& other) const { return !(*this == other); }

    Kind kind = ENone;
    /// The resource number; 0 unless `kind` is `EResource`.
    unsigned short id = 0;
};

/// One entry of a view's context menu; the text "HX_SEPARATOR" stands for a separator. Layers use
/// the command ids 58023 to 58042.
struct HxContextMenuItem
{
    std::string text;
    unsigned id = 0;
};

/// A layer's 16-byte class identifier, in the order its text form writes the hexadecimal digits.
using HxLayerClassId = std::array<uint8_t, 16>;

/// The class identifier of the text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional);
/// all zero for a text of another form.
HxLayerClassId HxLayerClassIdFromText(const std::string& text);

/// The owner-draw state bit of a selected map-list item.
constexpr unsigned HxItemStateSelected = 0x0001;

/// The base of every layer that a layer window shows: named text settings, six signals, the
/// legends it shows, and the drawing and input operations that each layer kind implements.
///
/// Shared by intrusive reference counting (`boost::intrusive_ptr<HxLayer>`): a new layer's count is
/// 1 and belongs to its creator, so the first intrusive pointer adopts it (`intrusive_ptr(layer,
/// false)`); the holder that takes the count to 0 deletes the layer. The count is atomic: the
/// window thread and drawing tasks may add and release at the same time.
///
/// Threads: everything belongs to the window thread except `Draw`, `DrawRect`, `GetSetting`,
/// `GetSettings` and the reference count, which the drawing worker may use while the window thread
/// works. Settings are guarded by a mutex of the layer; reading a setting never changes the map.
class HxLayer
{
public:
    /// The description of one layer kind's settings: its keys in order, each with the number of the
    /// apply function that `SetSetting` calls for it (0 none, 1 `NotifyLayerChanged`, 2
    /// `NotifyRedraw`).
    class HxLayerInfo
    {
    public:
        struct Entry
        {
            std::string key;
            int applyFunction = 0;
        };

        virtual ~HxLayerInfo();
        /// Whether layers of this kind can be made from the file, judged by its extension.
        virtual bool CanOpenFile(const std::string& path) const = 0;
        /// A new, empty layer of this kind (count 1, owned by the caller), or null for kinds that
        /// cannot be made empty.
        virtual HxLayer* CreateLayer() const = 0;
        virtual HxLayerClassId GetClassId() const = 0;

        void AddEntry(const std::string& key, int applyFunction);
        const std::vector<Entry>& GetEntries() const { return m_Entries; }
        /// The apply-function number of the first entry whose key equals `key` exactly; 0 for none.
        int GetApplyFunction(const std::string& key) const;

    private:
        std::vector<Entry> m_Entries;
    };

    /// Paints one layer's line in a window's map list and reacts to clicks on it. Owned by its
    /// layer; holds the layer and its observers without owning them. Window thread only.
    class HxMapListItemDrawer
    {
    public:
        /// Hears of the drawer's changes; the map list implements it.
        class HxMapListItemDrawerObserver
        {
        public:
            virtual ~HxMapListItemDrawerObserver();
            /// The drawer changed its layer.
            virtual void OnItemChanged() = 0;
            /// The item must be painted again.
            virtual void OnRepaint() = 0;
        };

        explicit HxMapListItemDrawer(HxLayer* layer);
        HxMapListItemDrawer(const HxMapListItemDrawer&) = delete;
        HxMapListItemDrawer& operator=(const HxMapListItemDrawer&) = delete;
        virtual ~HxMapListItemDrawer();

        /// Paints the item into `rect` of the canvas; `itemState` holds `HxItemStateSelected` for
        /// the selected item.
        virtual void Draw(HxCanvas& canvas, const HxPixelRect& rect, unsigned itemState) = 0;
        /// True when the drawer used the press; x and y are list-box pixels.
        virtual bool OnLButtonDown(unsigned flags, int x, int y) = 0;
        virtual bool OnLButtonUp(unsigned flags, int x, int y) = 0;

        HxLayer* GetLayer() const { return m_Layer; }
        void AddObserver(HxMapListItemDrawerObserver* observer);
        void RemoveObserver(HxMapListItemDrawerObserver* observer);
        const std::vector<HxMapListItemDrawerObserver*>& GetObservers() const { return m_Observers; }

    protected:
        HxLayer* m_Layer;
        std::vector<HxMapListItemDrawerObserver*> m_Observers;
    };

    HxLayer();
    HxLayer(const HxLayer&) = delete;
    HxLayer& operator=(const HxLayer&) = delete;
    /// Emits the destroyed signal with the layer first (the layer kind's destructor has run by then,
    /// and deletes the item drawer).
    virtual ~HxLayer();

    // Signals, used on the window thread.
    /// A setting with apply function 1 changed, or the layer's appearance changed.
    sigc::signal<void, HxLayer*>& SignalLayerChanged() { return m_SignalLayerChanged; }
    /// The layer is being destroyed.
    sigc::signal<void, HxLayer*>& SignalDestroyed() { return m_SignalDestroyed; }
    /// A world rectangle whose drawing is out of date, and whether more follow in the same burst.
    sigc::signal<void, const HxWorldRect&, const bool&>& SignalAreaChanged() { return m_SignalAreaChanged; }
    /// The whole layer must be redrawn.
    sigc::signal<void>& SignalRedraw() { return m_SignalRedraw; }
    /// The view's list of areas waiting to be redrawn: the last connected slot's answer, null when
    /// nothing is connected.
    sigc::signal<std::vector<HxWorldRect>*>& SignalGetPendingAreas() { return m_SignalGetPendingAreas; }
    /// A line of status text.
    sigc::signal<void, std::string>& SignalStatusText() { return m_SignalStatusText; }

    /// The text stored under the key; the empty text when there is none. Never adds an entry.
    std::string GetSetting(const std::string& key) const;
    /// A copy of all settings, taken at once.
    std::map<std::string, std::string> GetSettings() const;
    /// Stores the text, then calls the apply function that the layer's info gives for the key (also
    /// when the text did not change). Window thread.
    void SetSetting(const std::string& key, const std::string& value);

    /// Emits the layer-changed signal with the layer (apply function 1).
    void NotifyLayerChanged();
    /// Emits the redraw signal (apply function 2).
    void NotifyRedraw();

    /// Deletes the former drawer and takes ownership of `drawer` (which may be null).
    void SetMapListItemDrawer(HxMapListItemDrawer* drawer);
    HxMapListItemDrawer* GetMapListItemDrawer() const { return m_ItemDrawer; }

    void SetLayerCollection(HxLayerCollection* collection) { m_Collection = collection; }
    HxLayerCollection* GetLayerCollection() const { return m_Collection; }

    /// The view's converter, set before each input call; not owned.
    void SetPixel2WorldCoorConv(const HxPixel2WorldCoorConv* conversion) { m_Conversion = conversion; }
    const HxPixel2WorldCoorConv* GetPixel2WorldCoorConv() const { return m_Conversion; }

    /// Whether the legend bar shows legend `index`: true unless set to false.
    bool IsLegendShown(int index) const;
    void SetLegendShown(int index, bool shown) { m_LegendShown[index] = shown; }

    // Reference counting.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Deletes the layer when the count reaches 0.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // The operations of the layer kinds.
    /// A copy of the legends, in display order; not owned by the caller.
    virtual std::vector<HxMapLegend*> GetLegends() const;
    /// A new provider of the values behind legend `index`, owned by the caller; null by default.
    virtual HxLegendDataProvider* GetLegendDataProvider(int index);
    /// Draws the whole layer into the surface, whose pixels the converter's pixel rectangle
    /// addresses. Runs on the drawing worker.
    virtual void Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion) = 0;
    /// Draws only what falls inside the world rectangle. Runs on the drawing worker.
    virtual void DrawRect(HxDrawingSurface& surface, const HxWorldRect& rect,
                          const HxPixel2WorldCoorConv& conversion) = 0;
    /// Takes the current settings into effect.
    virtual bool ApplySettings() = 0;
    /// The world rectangle covered; all zero when there is nothing to show.
    virtual HxWorldRect GetExtent() const = 0;
    /// 0.0 by default.
    virtual double GetCellSize() const;
    // Input in view pixels; the view sets the converter first.
    virtual void OnLButtonDown(unsigned flags, const HxPixelPoint& point) = 0;
    virtual void OnLButtonUp(unsigned flags, const HxPixelPoint& point) = 0;
    virtual void OnLButtonDblClk(unsigned flags, const HxPixelPoint& point) = 0;
    virtual void OnRButtonDown(unsigned flags, const HxPixelPoint& point) = 0;
    /// Appends the layer's entries to the view's context menu.
    virtual void OnContextMenu(const HxPixelPoint& point, std::vector<HxContextMenuItem>& items) = 0;
    virtual void OnMouseMove(unsigned flags, const HxPixelPoint& point) = 0;
    virtual void OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags) = 0;
    /// The user chose the context-menu entry with this id.
    virtual void OnContextMenuCommand(unsigned id) = 0;
    virtual HxLayerCursor GetCursor() const = 0;
    /// The layer's text for the world point.
    virtual std::string GetToolTipText(double x, double y) = 0;
    /// "HxRasterMapLayer", "HxGridLayer", "HxNetworkLayer" or "HxPolygonLayer".
    virtual std::string GetTypeName() const = 0;
    virtual const HxLayerInfo& GetInfo() const = 0;

protected:
    /// The legends shown, in display order; the layer kinds own or share them.
    std::vector<HxMapLegend*> m_Legends;

private:
    using ApplyFunction = void (HxLayer::*)();

    sigc::signal<void, HxLayer*> m_SignalLayerChanged;
    sigc::signal<void, HxLayer*> m_SignalDestroyed;
    sigc::signal<void, const HxWorldRect&, const bool&> m_SignalAreaChanged;
    sigc::signal<void> m_SignalRedraw;
    sigc::signal<std::vector<HxWorldRect>*> m_SignalGetPendingAreas;
    sigc::signal<void, std::string> m_SignalStatusText;
    std::map<int, bool> m_LegendShown;
    HxLayerCollection* m_Collection = nullptr;
    HxMapListItemDrawer* m_ItemDrawer = nullptr;
    const HxPixel2WorldCoorConv* m_Conversion = nullptr;
    mutable std::mutex m_SettingsMutex;
    std::map<std::string, std::string> m_Settings;
    std::atomic<int> m_RefCount{1};
    std::map<int, ApplyFunction> m_ApplyFunctions;
};

inline void intrusive_ptr_add_ref(HxLayer* layer)
{
    layer->AddRef();
}

inline void intrusive_ptr_release(HxLayer* layer)
{
    layer->Release();
}

/// A map-list line with the layer's name and a button that switches the layer on and off.
class HxMapListItemDrawerWithOnOffButton : public HxLayer::HxMapListItemDrawer
{
public:
    explicit HxMapListItemDrawerWithOnOffButton(HxLayer* layer);

    /// Paints the line; also places the button at the item's height.
    void Draw(HxCanvas& canvas, const HxPixelRect& rect, unsigned itemState) override;
    /// Inside the button: toggles the layer's "visible" setting, tells every observer and answers
    /// true. Elsewhere: false.
    bool OnLButtonDown(unsigned flags, int x, int y) override;
    bool OnLButtonUp(unsigned flags, int x, int y) override;

    /// The button's rectangle, as the last `Draw` placed it (4, 0, 21, 0 before the first).
    const HxPixelRect& GetButtonRect() const { return m_ButtonRect; }

private:
    HxPixelRect m_ButtonRect{4, 0, 21, 0};
};

/// A map-list line with the layer's name only; it uses no click.
class HxMapListItemDrawerNameOnly : public HxLayer::HxMapListItemDrawer
{
public:
    explicit HxMapListItemDrawerNameOnly(HxLayer* layer);

    void Draw(HxCanvas& canvas, const HxPixelRect& rect, unsigned itemState) override;
    bool OnLButtonDown(unsigned flags, int x, int y) override;
    bool OnLButtonUp(unsigned flags, int x, int y) override;
};

/// What `CollectLayerToolTipTexts` gathers: the text so far and the world point asked about.
struct HxLayerToolTipText
{
    std::string text;
    double x = 0.0;
    double y = 0.0;
};

/// Appends, for each layer whose "showtooltiptext" is not "false", a line break when the text is
/// not empty, then the layer's "mapname", " : " and its tool-tip text at the point. The iterators
/// reach layers through `->` (raw or intrusive pointers).
template <class Iterator>
void CollectLayerToolTipTexts(Iterator first, Iterator last, HxLayerToolTipText& tip)
{
    for (; first != last; ++first)
    {
        if ((*first)->GetSetting("showtooltiptext") == "false")
            continue;
        if (!tip.text.empty())
            tip.text += "\n";
        tip.text += (*first)->GetSetting("mapname");
        tip.text += " : ";
        tip.text += (*first)->GetToolTipText(tip.x, tip.y);
    }
}
