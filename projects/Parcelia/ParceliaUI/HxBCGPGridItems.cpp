/*
 * Draws and edits the cells that need more than the stock grid gives: reals with fixed decimals,
 * numbers checked before they are stored, radio buttons and push buttons. Renderers keep no state
 * and read the table at each paint, so a changed value shows at the next redraw. A number edit
 * runs through BeginEdit, EndEdit and ApplyEdit, which hand the start text and the accepted value
 * on in members. Cells that act on clicks are set up by an Attach function, which puts renderer
 * and editor on one attribute; their clicks end in OnClickValue.
 */
#include "HxBCGPGridItems.h"

#include "HxBCGPGridCtrl.h"

#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

namespace Parcelia
{

namespace
{

// Drawing and measuring share this text, so the best size fits what is painted. A cell that cannot
// be read as a float falls back to its ordinary text.
wxString RealText(wxGrid& grid, int row, int col)
{
    wxGridTableBase* table = grid.GetTable();
    if (table->CanGetValueAs(row, col, wxGRID_VALUE_FLOAT))
        return LandweaveMFCUISDK::ShownText(FormatGridValue(table->GetValueAsDouble(row, col)));
    return grid.GetCellValue(row, col);
}

} // namespace

void HxGridDoubleRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                int col, bool isSelected)
{
    // The base call paints the background, so it has to come before the text.
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    // These defaults survive unless the attribute sets an alignment of its own, which the call
    // below writes over them.
    int hAlign = wxALIGN_RIGHT;
    int vAlign = wxALIGN_CENTRE_VERTICAL;
    attr.GetNonDefaultAlignment(&hAlign, &vAlign);
    wxRect inside(rect);
    inside.Deflate(2, 0);
    grid.DrawTextRectangle(dc, RealText(grid, row, col), inside, hAlign, vAlign);
}

wxSize HxGridDoubleRenderer::GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col)
{
    return DoGetBestSize(attr, dc, RealText(grid, row, col));
}

void HxGridNumberEditor::BeginEdit(int row, int col, wxGrid* grid)
{
    wxGridCellTextEditor::BeginEdit(row, col, grid);
    // Read after the base call, which fills the text control from the table; earlier it would hold
    // the text of a previous edit.
    m_StartText = Text()->GetValue();
}

// Returning false makes the grid drop the edit without calling ApplyEdit; true promises that
// m_Value holds the value to store.
bool HxGridNumberEditor::EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
                                 wxString* newval)
{
    const auto* control = dynamic_cast<const HxBCGPGridCtrl*>(grid);
    if (control == nullptr)
        return wxGridCellTextEditor::EndEdit(row, col, grid, oldval, newval);
    const wxString text = Text()->GetValue();
    // An untouched text must not be stored: a cell holding 0.1234567 shows 0.12346, and reading
    // that back would round the value just because the editor was opened.
    if (text == m_StartText)
        return false;
    const HxGridEntry entry = control->CheckCellText(row, col, text.utf8_string());
    if (!entry.value)
    {
        if (!entry.message.empty())
            const_cast<HxBCGPGridCtrl*>(control)->TellRefusal(entry.message);
        return false;
    }
    // The grid gets only formatted text for its events, while ApplyEdit stores this value, so
    // formatting costs the cell no decimals.
    m_Value = *entry.value;
    if (newval != nullptr)
        *newval = LandweaveMFCUISDK::ShownText(FormatGridValue(m_Value));
    return true;
}

void HxGridNumberEditor::ApplyEdit(int row, int col, wxGrid* grid)
{
    // The same test as in EndEdit, since m_Value is set only for this kind of grid; for others the
    // base class holds the text.
    if (auto* control = dynamic_cast<HxBCGPGridCtrl*>(grid))
        control->SetItemValue(row, col, m_Value);
    else
        wxGridCellTextEditor::ApplyEdit(row, col, grid);
}

wxGridActivationResult HxGridItemEditor::TryActivate(int row, int col, wxGrid* grid,
                                                     const wxGridActivationSource& source)
{
    // The grid gives every click, and space, to the item before its own handling: a click that
    // reaches the editor as well (a double click) has been acted on, and other keys are no click.
    if (source.GetOrigin() == wxGridActivationSource::Program)
        if (auto* control = dynamic_cast<HxBCGPGridCtrl*>(grid))
            OnClickValue(*control, row, col);
    // Tells the grid neither to activate the cell further nor to open an editor on it.
    return wxGridActivationResult::DoNothing();
}

void HxBCGPGridRadioRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                   int col, bool isSelected)
{
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    // Six pixels on each side of the centre pixel make 13: in a 40 × 21 cell at the origin the
    // centre is (20, 10) and the button covers 14 to 26 across and 4 to 16 down.
    const wxRect button(centre.x - 6, centre.y - 6, 13, 13);
    // A cell that cannot be read as a truth value is drawn unchecked.
    const bool checked = grid.GetTable()->CanGetValueAs(row, col, wxGRID_VALUE_BOOL) &&
                         grid.GetTable()->GetValueAsBool(row, col);
    wxRendererNative::Get().DrawRadioBitmap(grid.GetGridWindow(), dc, button,
                                            checked ? int(wxCONTROL_CHECKED) : 0);
}

wxSize HxBCGPGridRadioRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    // The 13-pixel button with 2 pixels free on each side.
    return wxSize(17, 17);
}

HxBCGPGridRadioItem* HxBCGPGridRadioItem::Attach(HxBCGPGridCtrl& grid, int row, int col, bool value,
                                                 const HxGridRadioGroup* group)
{
    // The attribute takes over renderer and editor, and the grid takes over the attribute, so
    // nothing is deleted here. The returned pointer is borrowed and lasts only while the cell
    // keeps this editor.
    auto* item = new HxBCGPGridRadioItem;
    item->m_Group = group;
    auto* attr = new wxGridCellAttr;
    attr->SetRenderer(new HxBCGPGridRadioRenderer);
    attr->SetEditor(item);
    grid.SetAttr(row, col, attr);
    grid.SetItemValue(row, col, value);
    return item;
}

bool HxBCGPGridRadioItem::OnClickValue(HxBCGPGridCtrl& grid, int row, int col)
{
    if (m_Group != nullptr)
        m_Group->Choose(grid, row, col);
    else
        grid.SetCell(row, col, true, false);
    // The values are changed before the page hears of it, so its handler already reads the new
    // choice. The handler runs inside the click, before this call returns.
    if (wxWindow* page = grid.GetParent())
    {
        wxCommandEvent command(wxEVT_BUTTON, m_CommandId);
        command.SetEventObject(&grid);
        page->GetEventHandler()->ProcessEvent(command);
    }
    return true;
}

void HxMapGridCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                 int col, bool isSelected)
{
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    wxRect button(rect);
    button.Deflate(1);
    wxRendererNative::Get().DrawPushButton(grid.GetGridWindow(), dc, button, 0);
    dc.SetFont(attr.GetFont());
    // The face is the system's button, so the caption takes the system's button text colour and
    // not the cell's.
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(grid.GetCellValue(row, col), button, wxALIGN_CENTRE);
}

wxSize HxMapGridCellRenderer::GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col)
{
    // The extent depends on the font, which must be set first. A text of 30 × 13 pixels asks for a
    // cell of 46 × 19.
    dc.SetFont(attr.GetFont());
    const wxSize text = dc.GetTextExtent(grid.GetCellValue(row, col));
    return wxSize(text.x + 16, text.y + 6);
}

HxMapGridCell* HxMapGridCell::Attach(HxBCGPGridCtrl& grid, int row, int col, const std::string& text,
                                     HxUIManager* manager, const std::string& windowId)
{
    auto* cell = new HxMapGridCell(manager, windowId);
    auto* attr = new wxGridCellAttr;
    attr->SetRenderer(new HxMapGridCellRenderer);
    attr->SetEditor(cell);
    grid.SetAttr(row, col, attr);
    // The caption is the cell's own value; the renderer reads it back from the grid.
    grid.SetItemValue(row, col, text);
    return cell;
}

bool HxMapGridCell::OnClickValue(HxBCGPGridCtrl& grid, int, int)
{
    // No exception leaves an event handler: the user is told here.
    try
    {
        return HxMapDisplayer::Show();
    }
    catch (const HxException& exception)
    {
        DisplayErrorMessageDlg(exception, &grid);
    }
    catch (const std::exception& exception)
    {
        LandweaveLib::UI::ShowMessageBox(exception.what(), "",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    }
    // A failure that was told to the user counts as a click taken.
    return true;
}

} // namespace Parcelia
