// The gradient list box, the gradient editor and the colour dialog.

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateColorsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientEditorCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientListBox.h"

#include "HxDialogViewSupport.h"
#include "HxLibraryResources.h"
#include "HxWxColour.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientDrawer.h"

#include <wx/clrpicker.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using LandweaveMFCUISDK::DialogViews::BindButton;
using LandweaveMFCUISDK::DialogViews::RunGuarded;
namespace Colours = LandweaveMFCUISDK::WxColours;

wxDEFINE_EVENT(HX_EVT_GRADIENT_EDITOR, wxCommandEvent);

namespace
{
HxPixelRect ToPixels(const wxRect& rect)
{
    // Right and bottom are the edges just past the last pixel.
    return HxPixelRect{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}
} // namespace

// --- List box ----------------------------------------------------------------------------------------

HxGradientListBox::HxGradientListBox(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, size, 0, nullptr, wxCB_READONLY)
{
}

void HxGradientListBox::AddPredefinedGradients()
{
    for (const HxNamedGradient& named : PredefinedGradients())
    {
        // Both lists grow together, so that an item's number is also the index of its gradient.
        m_Gradients.push_back(named.gradient);
        Append(LandweaveMFCUISDK::ShownText(named.name));
    }
}

const HxGradient& HxGradientListBox::GetSelectedGradient() const
{
    // With nothing selected the index is -1, which becomes a huge number here, and at() throws
    // std::out_of_range.
    return m_Gradients.at(static_cast<std::size_t>(GetSelection()));
}

void HxGradientListBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int) const
{
    // The list fills itself if it is drawn before anyone has filled it; the cast is needed because
    // wxWidgets declares this method const.
    if (m_Gradients.empty())
        const_cast<HxGradientListBox*>(this)->AddPredefinedGradients();
    // The item can be wxNOT_FOUND when the closed box has no selection to show.
    if (item < 0 || item >= static_cast<int>(m_Gradients.size()))
        return;
    if (cairo_t* context = Colours::CairoOf(dc))
    {
        HxCanvas canvas(context);
        HxGradientDrawer::Draw(canvas, ToPixels(rect), m_Gradients[static_cast<std::size_t>(item)]);
    }
}

wxCoord HxGradientListBox::OnMeasureItem(size_t) const
{
    return 18;
}

// --- Editor ------------------------------------------------------------------------------------------

HxGradientEditorCtrl::HxGradientEditorCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                           const wxSize& size, int classes)
    : wxWindow(parent, id, position, size, wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE, "Gradient editor"),
      m_Model(classes)
{
    // OnPaint covers the whole client area, so the background need not be erased first, which
    // would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_Colour = new wxColourPickerCtrl(this, IDC_COLOUR, *wxBLACK);
    // There is no marker selected yet whose colour could be changed.
    m_Colour->Disable();
    Bind(wxEVT_PAINT, &HxGradientEditorCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &HxGradientEditorCtrl::OnLeftDown, this);
    // wxWidgets sends the second press of a double click as this event instead of a plain press,
    // so both go the same way.
    Bind(wxEVT_LEFT_DCLICK, &HxGradientEditorCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &HxGradientEditorCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &HxGradientEditorCtrl::OnLeftUp, this);
    // A window that captures the mouse has to handle this event. The capture is already gone, so
    // only the drag is ended and ReleaseMouse is not called.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_Model.OnRelease(); });
    Bind(wxEVT_CONTEXT_MENU, &HxGradientEditorCtrl::OnContextMenu, this);
    Bind(wxEVT_COLOURPICKER_CHANGED, &HxGradientEditorCtrl::OnColour, this, IDC_COLOUR);
    // Turning to the editor counts as choosing it, so the dialog is told even though no colour has
    // changed.
    Bind(wxEVT_SET_FOCUS,
         [this](wxFocusEvent& event)
         {
             event.Skip();
             Notify();
         });
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             event.Skip();
             // The layout depends on the size; the next paint makes a new one and moves the colour
             // button.
             m_Model.Invalidate();
             Refresh();
         });
}

void HxGradientEditorCtrl::SetGradient(const HxGradient& gradient)
{
    m_Model.SetGradient(gradient);
    // A marker selected in the old gradient means nothing in the new one.
    SelectMarker(HxGradientEditorModel::NoMarker);
}

void HxGradientEditorCtrl::SelectMarker(int marker)
{
    m_Model.Select(marker);
    // The model is asked for the colour after the selection, so the picker follows what the model
    // really holds. No colour means no marker to change.
    if (const std::optional<uint32_t> colour = m_Model.GetSelectedColour())
    {
        m_Colour->SetColour(Colours::ToWx(*colour));
        m_Colour->Enable();
    }
    else
    {
        // The picker always shows some colour: the button face stands for none.
        m_Colour->SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        m_Colour->Disable();
    }
    Refresh();
}

void HxGradientEditorCtrl::DeleteStop(int index)
{
    m_Model.DeleteStop(index);
    // Clears the selection, so that no marker number from before the deletion stays in use, and
    // repaints.
    SelectMarker(HxGradientEditorModel::NoMarker);
}

void HxGradientEditorCtrl::Notify()
{
    wxCommandEvent notice(HX_EVT_GRADIENT_EDITOR, GetId());
    notice.SetEventObject(this);
    notice.SetInt(NotifyCode);
    // Handled before this returns. As a command event it travels up to the parents, which is how
    // the dialog receives it without knowing of the editor's handlers.
    ProcessWindowEvent(notice);
}

void HxGradientEditorCtrl::PlaceColourButton()
{
    const HxPixelRect& place = m_Model.GetButtonPlace();
    m_Colour->SetSize(place.left, place.top, place.Width(), place.Height());
}

void HxGradientEditorCtrl::OnPaint(wxPaintEvent&)
{
    // Has to be created in every paint event, even if nothing is drawn; some platforms would
    // otherwise keep sending the event.
    wxPaintDC screen(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // Asked before painting, because Paint is what lays the model out.
    const bool layOut = !m_Model.IsLaidOut();
    // Everything is drawn into a bitmap and copied in one go, so that half-finished states never
    // show.
    wxBitmap image(size.x, size.y, 24);
    {
        // The inner block ends the drawing contexts before the bitmap is used: the graphics
        // context writes out what it still holds, and the memory context lets go of the bitmap.
        wxMemoryDC memory(image);
        wxGCDC dc(memory);
        cairo_t* context = Colours::CairoOf(dc);
        if (context == nullptr)
            return;
        HxCanvas canvas(context);
        m_Model.Paint(canvas, size.x, size.y,
                      Colours::FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)),
                      [this, &dc](const HxPixelRect& rect) {
                          m_Drawer.DrawButtonDefault(
                              this, dc, wxRect(rect.left, rect.top, rect.Width(), rect.Height()));
                      });
    }
    screen.DrawBitmap(image, 0, 0);
    // The button's place is known only after the paint that made the layout. Moving it just then
    // spares a resize of the child window on every repaint.
    if (layOut)
        PlaceColourButton();
}

void HxGradientEditorCtrl::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    // A press can come while the mouse is still captured, for example from a second button press,
    // and capturing twice is an error in wxWidgets. The capture keeps a drag going outside the
    // window.
    if (!HasCapture())
        CaptureMouse();
    RunGuarded(this,
               [this, &event]
               {
                   switch (m_Model.OnPress(event.GetX(), event.GetY()))
                   {
                   // A press that hits nothing leaves the selection as it is. After any other one
                   // the selection is read back from the model and shown in the picker.
                   case HxGradientEditorModel::Press::Nothing:
                       break;
                   default:
                       SelectMarker(m_Model.GetSelected());
                       break;
                   }
               });
}

void HxGradientEditorCtrl::OnMotion(wxMouseEvent& event)
{
    // The model says whether the move changed anything, so that the editor is repainted only when
    // needed.
    if (m_Model.IsDragging() && m_Model.OnMove(event.GetX()))
        Refresh();
    // The cursor follows the mouse whether or not a drag is under way.
    switch (m_Model.CursorAt(event.GetX(), event.GetY()))
    {
    case HxGradientEditorModel::Cursor::SizeWE:
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
        break;
    case HxGradientEditorModel::Cursor::Hand:
        SetCursor(wxCursor(wxCURSOR_HAND));
        break;
    default:
        SetCursor(wxNullCursor);
        break;
    }
}

void HxGradientEditorCtrl::OnLeftUp(wxMouseEvent&)
{
    // The capture may already have been lost, and releasing it without holding it is an error in
    // wxWidgets.
    if (HasCapture())
        ReleaseMouse();
    m_Model.OnRelease();
}

void HxGradientEditorCtrl::OnContextMenu(wxContextMenuEvent& event)
{
    // The event brings screen coordinates, while the model works in those of the client area.
    const wxPoint at = ScreenToClient(event.GetPosition());
    const int stop = m_Model.StopAt(at.x, at.y);
    // Only stops can be deleted, so there is no menu elsewhere.
    if (stop < 0)
        return;
    wxMenu menu;
    menu.Append(wxID_DELETE, "&Delete");
    // Waits until the menu is closed, so the stop's index found above is still the one the user
    // pointed at.
    if (GetPopupMenuSelectionFromUser(menu, at) == wxID_DELETE)
        DeleteStop(stop);
}

void HxGradientEditorCtrl::OnColour(wxColourPickerEvent& event)
{
    // The model refuses a colour if it has no marker to give it to. The picker is then disabled
    // again, and nobody is notified.
    if (!m_Model.SetSelectedColour(Colours::FromWx(event.GetColour())))
    {
        m_Colour->Disable();
        return;
    }
    Notify();
    Refresh();
}

// --- Colour dialog -----------------------------------------------------------------------------------

void LandweaveMFCUISDK::Resources::BuildColorsDialog(void* window)
{
    // The pointer has to have been a wxDialog pointer when it became void, as a cast from void
    // does not adjust it. The constructor below casts it for that reason.
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Generate colours");
    auto* content = new wxBoxSizer(wxVERTICAL);
    // Starts the radio group; the second button below joins it, so that choosing one clears the
    // other.
    content->Add(new wxRadioButton(dialog, HxGenerateColorsDlg::IDC_SOURCE_LIST,
                                   "Predefined gradient:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP));
    content->Add(new HxGradientListBox(dialog, HxGenerateColorsDlg::IDC_GRADIENTS, wxSize(260, -1)), 0,
                 wxEXPAND | wxLEFT | wxTOP, 6);
    content->AddSpacer(10);
    content->Add(new wxRadioButton(dialog, HxGenerateColorsDlg::IDC_SOURCE_EDITED, "Gradient of your own:"));
    // Holds the place of the editor, which needs the number of classes and is therefore made by
    // the dialog's constructor.
    content->Add(new wxPanel(dialog, HxGenerateColorsDlg::IDC_EDITOR, wxDefaultPosition, wxSize(420, 110)), 1,
                 wxEXPAND | wxLEFT | wxTOP, 6);
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, content);
}

HxGenerateColorsDlg::HxGenerateColorsDlg(int classes, wxWindow* parent)
    : wxDialog(parent, IDD, "Generate colours", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    if (const auto* resource = static_cast<const HxDialogResource*>(
            LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD)))
        resource->build(static_cast<wxDialog*>(this));
    // Stays null if the resource did not build the control, as does the editor without its
    // placeholder; the code below checks both before using them.
    m_List = wxDynamicCast(FindWindow(IDC_GRADIENTS), HxGradientListBox);
    // The editor takes the place of its placeholder.
    if (wxWindow* placeholder = FindWindow(IDC_EDITOR))
    {
        // Made without the placeholder's id, which is still taken; the id is handed over once the
        // placeholder is gone.
        m_Editor = new HxGradientEditorCtrl(this, wxID_ANY, placeholder->GetPosition(),
                                            placeholder->GetSize(), classes);
        // The sizer has to swap the windows before the placeholder is destroyed, so that the
        // editor inherits its proportion and borders.
        if (wxSizer* sizer = placeholder->GetContainingSizer())
            sizer->Replace(placeholder, m_Editor, true);
        placeholder->Destroy();
        m_Editor->SetId(IDC_EDITOR);
        // The editor has only the placeholder's old place until the sizers run again.
        Layout();
    }
    Bind(wxEVT_INIT_DIALOG,
         [this](wxInitDialogEvent&)
         {
             // The order counts: the settings have to be there before the editor takes its
             // gradient, and the list needs its items before TransferDataToWindow can select one.
             // As the event is not skipped, the default handler does not transfer the data a
             // second time.
             m_Model.Open();
             if (m_List != nullptr && m_List->GetCount() == 0)
                 m_List->AddPredefinedGradients();
             if (m_Editor != nullptr)
                 m_Editor->SetGradient(m_Model.values.edited);
             TransferDataToWindow();
         });
    // Applies a notice of the model between two transfers. Reading the controls first keeps what
    // the user has just picked; without it, writing back would restore the old list selection.
    auto choose = [this](void (HxGenerateColorsModel::*notice)())
    {
        if (!TransferDataFromWindow())
            return;
        (m_Model.*notice)();
        TransferDataToWindow();
    };
    if (m_List != nullptr)
    {
        m_List->Bind(wxEVT_SET_FOCUS,
                     [choose](wxFocusEvent& event)
                     {
                         // Lets the control do its own focus handling as well.
                         event.Skip();
                         choose(&HxGenerateColorsModel::OnListFocus);
                     });
        m_List->Bind(wxEVT_COMBOBOX,
                     [choose](wxCommandEvent&) { choose(&HxGenerateColorsModel::OnListFocus); });
    }
    Bind(HX_EVT_GRADIENT_EDITOR,
         [choose](wxCommandEvent& event)
         {
             if (event.GetInt() == HxGradientEditorCtrl::NotifyCode)
                 choose(&HxGenerateColorsModel::OnEditorNotice);
         });
    BindButton(*this, wxID_OK,
               [this]
               {
                   if (!TransferDataFromWindow())
                       return;
                   // The editor holds the user's current gradient; without an editor the
                   // remembered one is passed back. Accept comes before EndModal, so that the
                   // chosen gradient is ready when the modal call returns.
                   m_Model.Accept(m_Editor != nullptr ? m_Editor->GetGradient() : m_Model.values.edited);
                   EndModal(wxID_OK);
               });
    // The size reached after layout is also the smallest, so that resizing cannot cut off
    // controls.
    SetMinSize(GetSize());
}

bool HxGenerateColorsDlg::TransferDataToWindow()
{
    if (auto* list = wxDynamicCast(FindWindow(IDC_SOURCE_LIST), wxRadioButton))
        list->SetValue(m_Model.values.source == 0);
    if (auto* edited = wxDynamicCast(FindWindow(IDC_SOURCE_EDITED), wxRadioButton))
        edited->SetValue(m_Model.values.source == 1);
    // An index past the end of the list, or a list not filled yet, leaves the selection alone.
    if (m_List != nullptr && m_Model.values.listIndex < static_cast<int>(m_List->GetCount()))
        m_List->SetSelection(m_Model.values.listIndex);
    return wxDialog::TransferDataToWindow();
}

bool HxGenerateColorsDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // One button is enough to tell the source, since exactly one of the two is set. Without the
    // button the setting stays as it is.
    if (auto* edited = wxDynamicCast(FindWindow(IDC_SOURCE_EDITED), wxRadioButton))
        m_Model.values.source = edited->GetValue() ? 1 : 0;
    // Without a selection the index would be -1, so the earlier one is kept.
    if (m_List != nullptr && m_List->GetSelection() >= 0)
        m_Model.values.listIndex = m_List->GetSelection();
    return true;
}
