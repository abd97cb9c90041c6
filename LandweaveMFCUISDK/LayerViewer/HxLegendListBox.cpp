/*
 * Shows a map legend as a list in which the user can select a class, edit the legend by double
 * click and copy it as a picture. SetLegend ties the list to a legend and its layer, and an
 * observer calls FillFromLegend when the legend reports a change. Items are painted by
 * HxLegendItemPainter, after which DrawButton adds the radio button at the place the painter
 * returned. Editing works on a copy that replaces the legend once it is accepted and stored, and
 * the editor reads the layer's values through a wrapper that keeps the simulation engine at rest
 * meanwhile.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendListBox.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxControlDrawer.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cairo.h>

#include <chrono>

namespace
{
constexpr unsigned CopyToClipboardString = 583;
/// The strip of selection buttons that a click repaints.
constexpr int ButtonStripWidth = 20;
/// How long a read of the layer's values waits for the engine to come to rest.
constexpr auto EngineWait = std::chrono::seconds(2);

/// The layer's values, each read taken while the engine is held idle: the layer may show a model
/// map that the simulation worker writes during a pass. A read that finds the engine at work waits
/// for it to come to rest, and gives up (no values) when a run goes on.
class HeldDataProvider : public HxLegendDataProvider
{
public:
    explicit HeldDataProvider(std::unique_ptr<HxLegendDataProvider> inner) : m_Inner(std::move(inner)) {}

    // The lambda returns true just to suit Held. When the engine does not come to rest in time the
    // count stays 0, which reads as a layer without values.
    uint64_t GetNumberOfValues() override
    {
        uint64_t count = 0;
        Held(
            [&]
            {
                count = m_Inner->GetNumberOfValues();
                return true;
            });
        return count;
    }
    // False means either that the inner provider had no values to give or that the wait for the
    // engine ran out.
    bool GetValues(std::vector<double>& values) override
    {
        return Held([&] { return m_Inner->GetValues(values); });
    }
    bool GetRandomSample(std::vector<double>& values, unsigned sampleSize, unsigned numberOfValues) override
    {
        return Held([&] { return m_Inner->GetRandomSample(values, sampleSize, numberOfValues); });
    }

private:
    // Runs the read at once when there is no engine. Otherwise it tries to hold the run state
    // about every 10 ms for up to two seconds, and the read runs while the hold is alive. An idle
    // engine is thus read on the first try, without any sleep.
    template <class Read> bool Held(Read read)
    {
        HxSimulationEngine* engine = HxSendLandweaveMessage::GetSimulationEngine();
        if (engine == nullptr)
            return read();
        // Gives the engine back on every way out, also when the read throws. It is declared before
        // the hold, so the hold on the engine's run state is destroyed first and the engine
        // released after it.
        struct Release
        {
            HxSimulationEngine& engine;
            ~Release() { HxSendLandweaveMessage::ReleaseSimulationEngine(engine); }
        } release{*engine};
        const auto until = std::chrono::steady_clock::now() + EngineWait;
        for (;;)
        {
            HxRunStateHold hold(engine->m_RunState);
            if (hold.IsHeld())
                return read();
            // Checked after an attempt, so that the read gets at least one chance.
            if (std::chrono::steady_clock::now() >= until)
                return false;
            // The worker may be waiting for an answer of this thread before it comes to rest.
            LandweaveMFCUISDK::HxWxHostWindow::RunPendingCalls();
            wxMilliSleep(10);
        }
    }

    std::unique_ptr<HxLegendDataProvider> m_Inner;
};
} // namespace

// Passes a change of the legend on to the list. It keeps a reference to the list, which owns it
// through m_Observer, so it must not outlive the list.
class HxLegendListBox::LegendObserver : public HxMapLegend::HxLegendObserver
{
public:
    explicit LegendObserver(HxLegendListBox& list) : m_List(list) {}
    void OnLegendChanged(HxMapLegend* /*legend*/) override { m_List.FillFromLegend(); }

private:
    HxLegendListBox& m_List;
};

HxLegendListBox::HxLegendListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxVListBox(parent, id, pos, size, wxBORDER_SUNKEN), m_Painter(1)
{
    // The list has no items yet, so nothing is measured with the starting height of 1.
    m_Painter = HxLegendItemPainter(GetCharHeight());
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_LEFT_DOWN, &HxLegendListBox::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &HxLegendListBox::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &HxLegendListBox::OnMouseMove, this);
    Bind(wxEVT_CONTEXT_MENU, &HxLegendListBox::OnContextMenu, this);
}

// The observer leaves the legend by itself when it is destroyed.
HxLegendListBox::~HxLegendListBox() = default;

// Watching starts anew only when the legend differs; a new layer or index for the same legend
// keeps the observer. The item count is left alone, so FillFromLegend has to run before the list
// matches a new legend. A null layer is allowed and rules out editing.
void HxLegendListBox::SetLegend(HxMapLegend* legend, HxLayer* layer, int legendIndex)
{
    if (legend != m_Legend)
    {
        m_Observer.reset();
        if (legend != nullptr)
        {
            m_Observer = std::make_unique<LegendObserver>(*this);
            legend->AddObserver(m_Observer.get());
        }
    }
    m_Legend = legend;
    m_Layer = layer;
    m_LegendIndex = legendIndex;
}

// No legend gives an empty list. The refresh is needed even when the count stays the same, since
// colours or labels may have changed.
void HxLegendListBox::FillFromLegend()
{
    SetItemCount(m_Legend != nullptr ? static_cast<size_t>(m_Legend->GetNClasses()) : 0);
    Refresh();
}

// Applies to a legend shown without a layer and leaves an existing selection alone. An index of 0
// is enough to make the buttons appear, because the painter reserves their place from 0 upwards.
void HxLegendListBox::EnableSelection()
{
    if (m_Layer == nullptr && m_Legend != nullptr && m_Legend->GetSelectedIndex() < 0)
    {
        m_Legend->SetSelectedIndex(0);
        Refresh();
    }
}

wxCoord HxLegendListBox::OnMeasureItem(size_t /*n*/) const
{
    return m_Painter.GetItemHeight();
}

void HxLegendListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t /*n*/) const
{
    // The list shows its selection through the buttons, not through a highlight.
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
}

// Paints straight into the cairo context of the dc if it has one. Otherwise the item is painted on
// a surface of its own size and copied over as a bitmap. The button comes last in both cases, so
// that it lies on top.
void HxLegendListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (m_Legend == nullptr)
        return;
    const float transparency = HxLegendItemPainter::SwatchTransparency(m_Layer);
    const HxPixelRect item{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    HxLegendItemPainter::Button button;
    cairo_t* context = nullptr;
    if (wxGraphicsContext* graphics = dc.GetGraphicsContext())
        context = static_cast<cairo_t*>(graphics->GetNativeContext());
    if (context != nullptr)
    {
        HxCanvas canvas(context);
        button = m_Painter.DrawItem(canvas, item, *m_Legend, static_cast<int>(n), transparency);
    }
    else
    {
        HxDrawingSurface surface(rect.width, rect.height);
        {
            // The inner block ends the canvas before the pixels are read.
            HxCanvas canvas(surface);
            button = m_Painter.DrawItem(canvas, HxPixelRect{0, 0, rect.width, rect.height}, *m_Legend,
                                        static_cast<int>(n), transparency);
        }
        surface.BeginPixelAccess();
        dc.DrawBitmap(wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect())), rect.x, rect.y);
        // The item was painted at the origin, so its button has to move to the item's place in the
        // list: a top of 4 in an item at y 48 becomes 52.
        button.rect.left += rect.x;
        button.rect.right += rect.x;
        button.rect.top += rect.y;
        button.rect.bottom += rect.y;
    }
    DrawButton(dc, button);
}

void HxLegendListBox::DrawButton(wxDC& dc, const HxLegendItemPainter::Button& button) const
{
    if (button.rect.Width() <= 0)
        return;
    const wxRect rect(button.rect.left, button.rect.top, button.rect.Width(), button.rect.Height());
    const LandweaveMFCUISDK::MFCUtils::HxControlDrawer drawer;
    // The painting methods are const, while the drawer is given a window that is not.
    auto* self = const_cast<HxLegendListBox*>(this);
    if (button.checked)
        drawer.DrawRadioButtonSelected(self, dc, rect);
    else
        drawer.DrawRadioButtonDefault(self, dc, rect);
}

// Takes y in client coordinates. A click below the last item keeps the selection there was. A
// legend without a selection does not get one by clicking; that is left to EnableSelection.
void HxLegendListBox::ClickAt(int y)
{
    const int item = VirtualHitTest(y);
    if (item != wxNOT_FOUND)
        SetSelection(item);
    if (m_Legend == nullptr || m_Legend->GetSelectedIndex() < 0 || GetSelection() == wxNOT_FOUND)
        return;
    m_Legend->SetSelectedIndex(GetSelection());
    // The strip is repainted over the full height, as the button that was checked before has to
    // change as well as the new one.
    RefreshRect(wxRect(0, 0, ButtonStripWidth, GetClientSize().y));
}

void HxLegendListBox::OnLeftDown(wxMouseEvent& event)
{
    // The event is not skipped, so the click handling of wxVListBox does not run on top of this.
    ClickAt(event.GetPosition().y);
    SetFocus();
}

void HxLegendListBox::OnMouseMove(wxMouseEvent& event)
{
    // The list takes the focus when the mouse moves over it; the check avoids asking for it again
    // on each move.
    if (!HasFocus())
        SetFocus();
    event.Skip();
}

// Opens the editor for the whole legend, whichever item was hit. Errors from editing or writing
// are shown here, so that they do not leave the event handler.
void HxLegendListBox::OnDoubleClick(wxMouseEvent& /*event*/)
{
    try
    {
        EditLegend();
    }
    catch (const std::exception& error)
    {
        LandweaveLib::UI::ShowMessageBox(error.what(), "Landweave",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    }
}

// Needs both a legend and a layer. The editor gets a copy, so cancelling or a failed write leaves
// the shown legend as it was.
void HxLegendListBox::EditLegend()
{
    if (m_Legend == nullptr || m_Layer == nullptr)
        return;
    bool changed = false;
    {
        std::unique_ptr<HxLegendDataProvider> provider(m_Layer->GetLegendDataProvider(m_LegendIndex));
        // A missing provider is passed on as null and not wrapped, because HeldDataProvider calls
        // its inner provider without a check.
        if (provider)
            provider = std::make_unique<HeldDataProvider>(std::move(provider));
        HxMapLegend edited(*m_Legend);
        if (HxLegendEditing::Edit(nullptr, edited, std::move(provider)))
        {
            const int selected = m_Legend->GetSelectedIndex();
            // The selection is carried over if its class still exists: index 4 stays with six
            // classes and becomes 0 with three. An index of -1 stays, so a legend without
            // selection remains one.
            edited.SetSelectedIndex(selected < edited.GetNClasses() ? selected : 0);
            // The file is written before the layer takes the edit, so that an edit that cannot be
            // kept is not shown either. A legend without a file has only the layer to change.
            if (!m_Legend->GetFileName().empty() &&
                !HxLegendEditing::WriteEdited(edited, m_Legend->GetFileName()))
                return;
            *m_Legend = edited;
            // The notice sent below comes back to this list through LegendObserver, which then
            // takes over the new number of classes.
            changed = true;
        }
    }
    // Observers hear of the change only once the editor is gone.
    if (changed)
        m_Legend->HasChanged();
}

void HxLegendListBox::OnContextMenu(wxContextMenuEvent& /*event*/)
{
    wxMenu menu;
    const int id = wxWindow::NewControlId();
    menu.Append(id, LandweaveMFCUISDK::ShownText(
                        HxResourceManagerSingleton::Instance().GetString(CopyToClipboardString)));
    if (GetPopupMenuSelectionFromUser(menu) == id)
        CopyToClipboard();
    // NewControlId reserves the id, so it is given back once the menu is done with it.
    wxWindow::UnreserveControlId(id);
}

// Measures on a surface of one pixel, since text extents need a canvas before the real size is
// known, then draws the items and finally the buttons. Without classes the result is an invalid
// bitmap, which callers test with IsOk.
wxBitmap HxLegendListBox::RenderPicture() const
{
    if (m_Legend == nullptr || m_Legend->GetNClasses() == 0)
        return wxBitmap();
    HxPixelPoint size;
    {
        HxDrawingSurface measure(1, 1);
        HxCanvas canvas(measure);
        size = m_Painter.GetPictureSize(canvas, *m_Legend);
    }
    HxDrawingSurface surface(size.x, size.y);
    const std::vector<HxLegendItemPainter::Button> buttons =
        m_Painter.DrawPicture(surface, *m_Legend, HxLegendItemPainter::SwatchTransparency(m_Layer));
    surface.BeginPixelAccess();
    wxBitmap bitmap(HxSurfaceToImage(surface, surface.GetPixelRect()));
    {
        // The memory dc must let go of the bitmap before it is returned, hence the block.
        wxMemoryDC dc(bitmap);
        for (const HxLegendItemPainter::Button& button : buttons)
            DrawButton(dc, button);
    }
    return bitmap;
}

void HxLegendListBox::CopyToClipboard()
{
    const wxBitmap bitmap = RenderPicture();
    if (!bitmap.IsOk())
        return;
    // A clipboard that cannot be opened stays as it was.
    if (wxTheClipboard->Open())
    {
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
        wxTheClipboard->Close();
    }
}
