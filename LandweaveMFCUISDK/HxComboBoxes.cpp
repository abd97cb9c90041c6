/*
 * Two drop-down lists: one edits an enumeration parameter, the other shows pen styles as drawn
 * lines. The first owns its parameter and keeps both sides in step: a choice sets the parameter's
 * index, and the parameter's change callback refills the list through the relay. The second keeps
 * each style number in the item's client data and reads it back when the row is painted.
 */
#include "LandweaveMFCUISDK/HxComboBoxes.h"

#include "LandweaveMFCUISDK/HxParameterInterface.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <cstdint>

HxEnumComboBox::HxEnumComboBox(HxEnumParameterInterface* parameter)
{
    if (parameter != nullptr)
        SetParameter(parameter);
}

HxEnumComboBox::~HxEnumComboBox()
{
    // The relay carries a callback that uses this object, so it is cut before the parameter and
    // the control go.
    m_Relay.Cut();
    delete m_Parameter;
}

bool HxEnumComboBox::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                            long style)
{
    // List positions are the enumeration's indexes.
    if (!wxChoice::Create(parent, id, position, size, 0, nullptr, style & ~static_cast<long>(wxCB_SORT)))
        return false;
    Bind(wxEVT_CHOICE, &HxEnumComboBox::OnSelectionChanged, this);
    // The parameter may have been set before the window existed; SetParameter leaves the filling
    // to this point then.
    if (m_Parameter != nullptr)
        Fill();
    else
        Disable();
    return true;
}

// Takes ownership and deletes the previous parameter, unless the same pointer is set again. Null
// empties and disables an existing list.
void HxEnumComboBox::SetParameter(HxEnumParameterInterface* parameter)
{
    if (m_Parameter != parameter)
        delete m_Parameter;
    m_Parameter = parameter;
    if (GetHandle() != nullptr)
    {
        if (m_Parameter != nullptr)
        {
            Fill();
            Enable();
        }
        else
        {
            Clear();
            Disable();
        }
    }
    if (m_Parameter != nullptr)
        m_Parameter->SetChangedCallback(m_Relay.OnWindowThread([this] { UpdateFromParameter(); }));
}

void HxEnumComboBox::UpdateFromParameter()
{
    if (GetHandle() != nullptr && m_Parameter != nullptr)
        Fill();
}

void HxEnumComboBox::Fill()
{
    Clear();
    for (const std::string& option : m_Parameter->GetOptions())
        Append(LandweaveMFCUISDK::ShownText(option));
    const int index = m_Parameter->GetIndex();
    // An index outside the options selects nothing. SetSelection sends no choice event, so filling
    // the list does not write back to the parameter.
    SetSelection(index >= 0 && index < static_cast<int>(GetCount()) ? index : wxNOT_FOUND);
}

void HxEnumComboBox::OnSelectionChanged(wxCommandEvent& event)
{
    // The parent sees the change too.
    event.Skip();
    if (event.GetEventObject() == this && m_Parameter != nullptr)
        m_Parameter->SetIndex(GetSelection());
}

// A negative style leaves just the white background. For a row from top 10 to bottom 30 the line
// runs at height 20.
void DrawPenStyleItem(HxCanvas& canvas, const HxPixelRect& rect, long style)
{
    canvas.FillRect(rect, 0x00FFFFFFu);
    if (style < 0)
        return;
    canvas.SetPen(static_cast<int>(style), 2, 0x00000000u);
    const int middle = rect.top + (rect.bottom - rect.top) / 2;
    canvas.MoveTo(rect.left + 4, middle);
    canvas.LineTo(rect.right - 4, middle);
}

int HxPenStyleComboBox::AppendStyle(int style)
{
    // The number itself is stored in the pointer, so there is no allocation to free.
    return Append(wxEmptyString, reinterpret_cast<void*>(static_cast<std::intptr_t>(style)));
}

// Gives -1 when there is no such item, which DrawPenStyleItem takes as "no line".
long HxPenStyleComboBox::GetItemStyle(int item) const
{
    if (item < 0 || item >= static_cast<int>(GetCount()))
        return -1;
    return static_cast<long>(reinterpret_cast<std::intptr_t>(GetClientData(static_cast<unsigned>(item))));
}

void HxPenStyleComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int) const
{
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    auto* context = graphics != nullptr ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    if (context == nullptr)
        return;
    HxCanvas canvas(context);
    // GetRight and GetBottom name the last pixel inside: x 10 and width 20 give 29, so 1 is added
    // to get the outer edge.
    DrawPenStyleItem(canvas, HxPixelRect{rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1},
                     GetItemStyle(item));
}
