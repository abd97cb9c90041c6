/*
 * Keeps a map layer's named settings, reports changes through signals, and draws the layer's line
 * in a map list. SetSetting stores a value, then uses the number that GetInfo gives for the key to
 * find a member function to call, such as one that emits the changed or the redraw signal. The
 * item drawers read the name and visibility back through GetSetting while drawing. A click on the
 * on/off button goes the other way, through SetSetting and then to the drawer's observers; it is
 * tested against the rectangle saved by the last Draw. Layers are reference counted and own their
 * item drawer.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"

#include <algorithm>
#include <cctype>

// Accepts 36 characters grouped 8-4-4-4-12, with or without braces, and hex digits in either case.
// Text of another shape gives a value-initialised id and no exception.
HxLayerClassId HxLayerClassIdFromText(const std::string& text)
{
    HxLayerClassId id{};
    std::string digits;
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Braced text has 38 characters; moving both ends in by one leaves the 36 that the check below
    // expects.
    if (end >= 2 && text.front() == '{' && text.back() == '}')
    {
        begin = 1;
        --end;
    }
    static const std::size_t dashes[] = {8, 13, 18, 23};
    if (end - begin != 36)
        return id;
    for (std::size_t i = 0; i < 36; ++i)
    {
        const char c = text[begin + i];
        // The positions count from `begin`, so they hold for braced and plain text alike.
        if (std::find(std::begin(dashes), std::end(dashes), i) != std::end(dashes))
        {
            if (c != '-')
                return HxLayerClassId{};
        }
        else if (std::isxdigit(static_cast<unsigned char>(c)))
        {
            digits += c;
        }
        else
        {
            return HxLayerClassId{};
        }
    }
    // Each pair of digits becomes one byte, in the order of the text: "0a1b" at the start gives
    // 0x0a, then 0x1b. std::stoul cannot fail here, because only hex digits were collected.
    for (std::size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(std::stoul(digits.substr(2 * i, 2), nullptr, 16));
    return id;
}

HxLayer::HxLayerInfo::~HxLayerInfo() = default;

void HxLayer::HxLayerInfo::AddEntry(const std::string& key, int applyFunction)
{
    m_Entries.push_back(Entry{key, applyFunction});
}

int HxLayer::HxLayerInfo::GetApplyFunction(const std::string& key) const
{
    // The first match wins, so a second entry added under the same key has no effect. The result 0
    // is reserved for keys without a function.
    for (const Entry& entry : m_Entries)
        if (entry.key == key)
            return entry.applyFunction;
    return 0;
}

HxLayer::HxMapListItemDrawer::HxMapListItemDrawerObserver::~HxMapListItemDrawerObserver() = default;

HxLayer::HxMapListItemDrawer::HxMapListItemDrawer(HxLayer* layer) : m_Layer(layer) {}

HxLayer::HxMapListItemDrawer::~HxMapListItemDrawer() = default;

void HxLayer::HxMapListItemDrawer::AddObserver(HxMapListItemDrawerObserver* observer)
{
    // Observers are held as plain pointers and not owned, so one must be removed before it is
    // destroyed. One added twice is told twice, and RemoveObserver takes out both.
    m_Observers.push_back(observer);
}

void HxLayer::HxMapListItemDrawer::RemoveObserver(HxMapListItemDrawerObserver* observer)
{
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer), m_Observers.end());
}

HxLayer::HxLayer()
{
    // The name the drawers show until a "mapname" is set.
    m_Settings["mapname"] = "Unknown";
    // The numbers are those passed to AddEntry as applyFunction: a key entered with 2 asks for a
    // redraw when it is set.
    m_ApplyFunctions[1] = &HxLayer::NotifyLayerChanged;
    m_ApplyFunctions[2] = &HxLayer::NotifyRedraw;
}

HxLayer::~HxLayer()
{
    // The derived part of the layer is already gone when this is emitted, so receivers may use the
    // pointer only as an HxLayer or as an identity.
    m_SignalDestroyed.emit(this);
    // A layer kind normally deletes its drawer itself; one that did not leaves it to the base.
    delete m_ItemDrawer;
}

std::string HxLayer::GetSetting(const std::string& key) const
{
    const std::lock_guard<std::mutex> lock(m_SettingsMutex);
    const auto found = m_Settings.find(key);
    // A key that was never set gives an empty string, which the caller cannot tell from a stored
    // empty value.
    return found == m_Settings.end() ? std::string() : found->second;
}

std::map<std::string, std::string> HxLayer::GetSettings() const
{
    const std::lock_guard<std::mutex> lock(m_SettingsMutex);
    return m_Settings;
}

void HxLayer::SetSetting(const std::string& key, const std::string& value)
{
    {
        // The lock ends with this block, before the function below runs. Receivers of its signal
        // may call GetSetting, which takes the same non-recursive mutex and would otherwise
        // deadlock.
        const std::lock_guard<std::mutex> lock(m_SettingsMutex);
        m_Settings[key] = value;
    }
    const int number = GetInfo().GetApplyFunction(key);
    if (number == 0)
        return;
    // A number without a registered function is ignored; the value stays stored. The function runs
    // even when the new value equals the old one.
    const auto found = m_ApplyFunctions.find(number);
    if (found != m_ApplyFunctions.end())
        (this->*(found->second))();
}

void HxLayer::NotifyLayerChanged()
{
    m_SignalLayerChanged.emit(this);
}

void HxLayer::NotifyRedraw()
{
    m_SignalRedraw.emit();
}

void HxLayer::SetMapListItemDrawer(HxMapListItemDrawer* drawer)
{
    // The layer owns its drawer, so setting the same one again must not delete it. Passing null
    // deletes the current drawer and clears the pointer; a derived class that deletes the drawer
    // itself has to leave the pointer null, or the destructor deletes it twice.
    if (drawer == m_ItemDrawer)
        return;
    delete m_ItemDrawer;
    m_ItemDrawer = drawer;
}

bool HxLayer::IsLegendShown(int index) const
{
    const auto found = m_LegendShown.find(index);
    // Legends are shown by default: an index without an entry counts as shown.
    return found == m_LegendShown.end() || found->second;
}

void HxLayer::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before the delete. The
    // caller must not touch the layer afterwards.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::vector<HxMapLegend*> HxLayer::GetLegends() const
{
    return m_Legends;
}

HxLegendDataProvider* HxLayer::GetLegendDataProvider(int /*index*/)
{
    return nullptr;
}

double HxLayer::GetCellSize() const
{
    return 0.0;
}

namespace
{
// Colours of map-list lines.
constexpr uint32_t LayerWhite = 0x00FFFFFFu;
constexpr uint32_t LayerBlack = 0x00000000u;
// The lowest byte is red and the third is blue, so this is red 53, green 132, blue 228.
constexpr uint32_t Highlight = 0x00E48435u; // the toolkit theme's selection blue
constexpr uint32_t Grey = 0x00808080u;
constexpr uint32_t LightBlue = 0x00FF8080u; // red 128, green 128, blue 255
constexpr uint32_t ButtonFace = 0x00F0F0F0u;
constexpr uint32_t ButtonShadow = 0x00A0A0A0u;
constexpr uint32_t ButtonDarkShadow = 0x00696969u;
constexpr uint32_t Red = 0x000000FFu;

// Fills the line and chooses the text colour as the item's selection says.
void DrawItemBackground(HxCanvas& canvas, const HxPixelRect& rect, unsigned itemState)
{
    // The font, transparent text background and text colour stay set on the canvas for the TextOut
    // that follows in the Draw methods.
    canvas.SetFont(HxDefaultCanvasFont);
    canvas.SetTextBackground(false);
    if ((itemState & HxItemStateSelected) != 0)
    {
        canvas.FillRect(rect, Highlight);
        canvas.DrawFocusRect(rect);
        canvas.SetTextColour(LayerWhite);
    }
    else
    {
        canvas.FillRect(rect, LayerWhite);
        canvas.SetTextColour(LayerBlack);
    }
}

// A push button, sunk when `pushed`.
void DrawPushButton(HxCanvas& canvas, const HxPixelRect& r, bool pushed)
{
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    canvas.FillRect(r, ButtonFace);
    // Swapping the two edge colours is what turns the raised look into the sunk one.
    const uint32_t light = pushed ? ButtonDarkShadow : LayerWhite;
    const uint32_t dark = pushed ? LayerWhite : ButtonDarkShadow;
    canvas.FillRect(HxPixelRect{r.left, r.top, r.right, r.top + 1}, light);
    canvas.FillRect(HxPixelRect{r.left, r.top, r.left + 1, r.bottom}, light);
    // The bottom and right edges are drawn after the top and left ones, so they take the corners
    // they share.
    canvas.FillRect(HxPixelRect{r.left, r.bottom - 1, r.right, r.bottom}, dark);
    canvas.FillRect(HxPixelRect{r.right - 1, r.top, r.right, r.bottom}, dark);
    // The inner edges lie one pixel in, and a button 2 pixels wide or high has no room for them.
    if (r.Width() > 2 && r.Height() > 2)
    {
        const uint32_t inner = pushed ? ButtonShadow : ButtonFace;
        canvas.FillRect(HxPixelRect{r.left + 1, r.top + 1, r.right - 1, r.top + 2}, inner);
        canvas.FillRect(HxPixelRect{r.left + 1, r.top + 1, r.left + 2, r.bottom - 1}, inner);
        if (!pushed)
        {
            canvas.FillRect(HxPixelRect{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, ButtonShadow);
            canvas.FillRect(HxPixelRect{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, ButtonShadow);
        }
    }
}

// The eye of the on/off button, pixel by pixel from the button's top-left corner.
void DrawEye(HxCanvas& canvas, int left, int top)
{
    // Both ends of a run are included, unlike the rectangles, whose right and bottom edges are
    // excluded.
    auto run = [&](int y, int x0, int x1, uint32_t colour)
    {
        for (int x = x0; x <= x1; ++x)
            canvas.SetPixel(left + x, top + y, colour);
    };
    // The eye covers columns 3 to 12 and rows 7 to 12 and does not scale. As Draw makes the button
    // 8 pixels lower than the line, the line has to be at least 21 pixels high to hold it.
    run(7, 5, 10, LayerBlack);
    for (int y : {8, 11})
    {
        run(y, 4, 4, LayerBlack);
        run(y, 5, 5, Grey);
        run(y, 6, 9, LayerWhite);
        run(y, 10, 10, Grey);
        run(y, 11, 11, LayerBlack);
    }
    for (int y : {9, 10})
    {
        run(y, 3, 3, LayerBlack);
        run(y, 4, 4, Grey);
        run(y, 5, 6, LayerWhite);
        run(y, 7, 8, LightBlue);
        run(y, 9, 10, LayerWhite);
        run(y, 11, 12, LayerBlack);
    }
    run(12, 5, 10, LayerBlack);
}
} // namespace

HxMapListItemDrawerWithOnOffButton::HxMapListItemDrawerWithOnOffButton(HxLayer* layer)
    : HxMapListItemDrawer(layer)
{
}

void HxMapListItemDrawerWithOnOffButton::Draw(HxCanvas& canvas, const HxPixelRect& rect, unsigned itemState)
{
    DrawItemBackground(canvas, rect, itemState);
    canvas.TextOut(rect.left + 25, rect.top + 8, m_Layer->GetSetting("mapname"));

    // Saved for OnLButtonDown, so the clickable area follows the last line drawn. A line from 100
    // to 128 puts the button between 104 and 124.
    m_ButtonRect = HxPixelRect{4, rect.top + 4, 21, rect.bottom - 4};
    // Only the exact text "true" counts as visible; a layer without the setting is drawn as off.
    const bool visible = m_Layer->GetSetting("visible") == "true";
    DrawPushButton(canvas, m_ButtonRect, visible);
    DrawEye(canvas, m_ButtonRect.left, m_ButtonRect.top);
    if (!visible)
    {
        const HxPixelRect& b = m_ButtonRect;
        // The red cross has to come after the eye, or the eye would cover it.
        canvas.SetPen(HxPenSolid, 2, Red);
        canvas.MoveTo(b.left + 4, b.top + 4);
        canvas.LineTo(b.right - 4, b.bottom - 4);
        canvas.MoveTo(b.right - 4, b.top + 4);
        canvas.LineTo(b.left + 4, b.bottom - 4);
    }
}

bool HxMapListItemDrawerWithOnOffButton::OnLButtonDown(unsigned /*flags*/, int x, int y)
{
    const HxPixelRect& b = m_ButtonRect;
    // The right and bottom edges are outside, matching the filled area: with the button from 4 to
    // 21, x hits from 4 to 20.
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom)
        return false;
    // The setting changes before the observers are told, so they read the new state.
    m_Layer->SetSetting("visible", m_Layer->GetSetting("visible") == "true" ? "false" : "true");
    // A copy: an observer may remove itself while it is told.
    const std::vector<HxMapListItemDrawerObserver*> observers = m_Observers;
    // An observer removed by an earlier one in the same round is still called from the copy, so it
    // must stay alive until the loop ends.
    for (HxMapListItemDrawerObserver* observer : observers)
        observer->OnItemChanged();
    return true;
}

bool HxMapListItemDrawerWithOnOffButton::OnLButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/)
{
    return false;
}

HxMapListItemDrawerNameOnly::HxMapListItemDrawerNameOnly(HxLayer* layer) : HxMapListItemDrawer(layer) {}

void HxMapListItemDrawerNameOnly::Draw(HxCanvas& canvas, const HxPixelRect& rect, unsigned itemState)
{
    DrawItemBackground(canvas, rect, itemState);
    const bool selected = (itemState & HxItemStateSelected) != 0;
    // The name sits 2 pixels higher when selected: for a line at 40 it is drawn at 44 and not at
    // 46.
    canvas.TextOut(rect.left + 4, rect.top + (selected ? 4 : 6), m_Layer->GetSetting("mapname"));
}

bool HxMapListItemDrawerNameOnly::OnLButtonDown(unsigned /*flags*/, int /*x*/, int /*y*/)
{
    return false;
}

bool HxMapListItemDrawerNameOnly::OnLButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/)
{
    return false;
}
