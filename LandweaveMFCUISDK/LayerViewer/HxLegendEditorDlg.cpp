// The legend editor: its layout, the table over its logic, its two kinds of cells and the
// line-width dialog.

#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditorDlg.h"

#include "HxDialogViewSupport.h"
#include "HxLibraryResources.h"
#include "HxWxColour.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateColorsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

using LandweaveMFCUISDK::DialogViews::BindButton;
using LandweaveMFCUISDK::DialogViews::RunGuarded;
namespace Colours = LandweaveMFCUISDK::WxColours;

namespace
{
// Turns origin and size into two corners, with the far one just outside: x = 10 and width 5 give a
// right edge of 15.
HxPixelRect PixelRectOf(const wxRect& rect)
{
    return HxPixelRect{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

/// A horizontal black line of `width` pixels across `rect` at its vertical middle.
void DrawWidthLine(wxDC& dc, const wxRect& rect, int width)
{
    cairo_t* context = Colours::CairoOf(dc);
    if (context == nullptr)
        return;
    HxCanvas canvas(context);
    canvas.SetClipRect(PixelRectOf(rect));
    // In a rect 50 high, a line of width 4 covers rows 23 to 26 below its top. A width of 0 still
    // draws one row, and the clip keeps a line thicker than the rect inside it.
    canvas.FillRect(HxPixelRect{rect.x, rect.y + rect.height / 2 - width / 2, rect.x + rect.width,
                                rect.y + rect.height / 2 - width / 2 + std::max(width, 1)},
                    0x000000);
    // The context belongs to the DC, which goes on drawing with it after the canvas is gone.
    canvas.ResetClip();
}

// Runs the validators first and copies nothing if one refuses. On success the dialog's fields have
// been written into the model.
bool ReadLegendEditorFields(wxDialog& dialog)
{
    return dialog.Validate() && dialog.TransferDataFromWindow();
}

/// The classes of the editor's logic as the grid sees them: row i is class i.
class LegendTable : public wxGridTableBase
{
public:
    // The attributes are made once and shared by all cells that look alike. Colour and width cells
    // are read-only to the grid because they change through clicks, which OnCellClick handles, and
    // not through typing.
    explicit LegendTable(HxLegendEditorModel& model) : m_Model(model)
    {
        m_Colour->SetRenderer(new HxGridCellColor);
        m_Colour->SetReadOnly();
        m_Width->SetRenderer(new HxGridCellLineWidth);
        m_Width->SetReadOnly();
        m_Value->SetReadOnly();
        m_Value->SetTextColour(wxColour(0xC0, 0xC0, 0xC0));
        m_Value->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        m_Bound->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        m_Invalid->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        m_Invalid->SetBackgroundColour(Colours::ToWx(0xC0C0FF));
    }
    // Attributes are reference counted and the grid may still hold some, so the table gives up its
    // own reference instead of deleting them.
    ~LegendTable() override
    {
        for (wxGridCellAttr* attr : {m_Colour, m_Width, m_Value, m_Bound, m_Invalid})
            attr->DecRef();
    }

    int GetNumberRows() override { return m_Model.classes; }
    // Interval legends have a column for each bound, the others a single value column. Refill
    // passes the same 4 or 3 to Resize, and the two must agree.
    int GetNumberCols() override { return m_Model.IsIntervals() ? 4 : 3; }

    wxString GetValue(int row, int col) override
    {
        const auto i = static_cast<std::size_t>(row);
        switch (col)
        {
        // A width sits in the low byte of the class value, so 0x103 shows as 3.
        case 0:
            return m_Model.IsWidthLegend() ? wxString::Format("%u", m_Model.values[i] & 0xFF)
                                           : wxString(ColourCellText(m_Model.values[i]));
        case 1:
            return LandweaveMFCUISDK::ShownText(m_Model.ShownLabel(row));
        // Without intervals the value of a class is its row number, and nothing is stored for it.
        case 2:
            return m_Model.IsIntervals() ? wxString(HxLegendEditorModel::FormatBound(m_Model.lowerBounds[i]))
                                         : wxString::Format("%d", row);
        default:
            return wxString(HxLegendEditorModel::FormatBound(m_Model.upperBounds[i]));
        }
    }

    // Takes the text of a finished cell edit. A width is stored only if it parses as an integer,
    // cut to its low byte, so 300 would become 44. Columns 2 and 3 are the lower and upper bound;
    // without intervals an edit there is ignored.
    void SetValue(int row, int col, const wxString& value) override
    {
        const auto i = static_cast<std::size_t>(row);
        const std::string text = value.utf8_string();
        if (col == 0)
        {
            int width = 0;
            if (!m_Model.IsWidthLegend())
                ParseColourCellText(text, m_Model.values[i]);
            else if (LandweaveMFCUISDK::NumberValidation::ParseInteger(text, width))
                m_Model.values[i] = static_cast<uint32_t>(width & 0xFF);
        }
        else if (col == 1)
            m_Model.EditLabel(row, text);
        else if (m_Model.IsIntervals())
            m_Model.EditBound(row, col == 3, text);
    }

    wxString GetColLabelValue(int col) override
    {
        switch (col)
        {
        case 0:
            return m_Model.IsWidthLegend() ? "Width" : "Colour";
        case 1:
            return "Label";
        case 2:
            return m_Model.IsIntervals() ? "Lower bound" : "Value";
        default:
            return "Upper bound";
        }
    }

    // Picks the shared attribute for a cell; the label column gets none and so keeps the grid's
    // defaults. Both bounds of an invalid row are tinted, whichever of them was edited.
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) override
    {
        wxGridCellAttr* attr = nullptr;
        if (col == 0)
            attr = m_Model.IsWidthLegend() ? m_Width : m_Colour;
        else if (col >= 2)
            attr = !m_Model.IsIntervals() ? m_Value : m_Model.IsRowInvalid(row) ? m_Invalid : m_Bound;
        // The grid releases the attribute it gets, so each call must add a reference; otherwise
        // drawing cells would use up the table's own.
        if (attr != nullptr)
            attr->IncRef();
        return attr;
    }

private:
    HxLegendEditorModel& m_Model;
    wxGridCellAttr* m_Colour = new wxGridCellAttr;
    wxGridCellAttr* m_Width = new wxGridCellAttr;
    wxGridCellAttr* m_Value = new wxGridCellAttr;
    wxGridCellAttr* m_Bound = new wxGridCellAttr;
    wxGridCellAttr* m_Invalid = new wxGridCellAttr;
};

/// Brings the grid's idea of rows and columns to the table's.
void Resize(wxGrid& grid, wxGridTableBase& table, int rows, int cols)
{
    // The grid keeps its own row and column counts and learns of a change in the table only
    // through these messages. Equal counts send none.
    const int shownRows = grid.GetNumberRows();
    const int shownCols = grid.GetNumberCols();
    if (rows > shownRows)
    {
        wxGridTableMessage message(&table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - shownRows);
        grid.ProcessTableMessage(message);
    }
    else if (rows < shownRows)
    {
        // A deletion names its position and then its length: going from 5 rows to 3 removes 2 rows
        // from position 3. The surplus is thus taken off the end.
        wxGridTableMessage message(&table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, shownRows - rows);
        grid.ProcessTableMessage(message);
    }
    if (cols > shownCols)
    {
        wxGridTableMessage message(&table, wxGRIDTABLE_NOTIFY_COLS_APPENDED, cols - shownCols);
        grid.ProcessTableMessage(message);
    }
    else if (cols < shownCols)
    {
        wxGridTableMessage message(&table, wxGRIDTABLE_NOTIFY_COLS_DELETED, cols, shownCols - cols);
        grid.ProcessTableMessage(message);
    }
}
} // namespace

namespace
{
// The legend list and the import dialog edit legends with this editor once the library is loaded.
const bool g_LegendEditorRegistered = []
{
    // Runs during static initialisation; the constant exists so that its initialiser gets
    // executed. The order among source files does not matter, because the editor is kept in a
    // function-local static that is created on first use.
    HxLegendEditing::SetEditor(
        [](wxWindow* parent, HxMapLegend& legend, std::unique_ptr<HxLegendDataProvider> provider)
        {
            // The dialog works on a model built from the legend, and the caller's legend is
            // overwritten only after OK, so cancelling leaves it as it was.
            HxLegendEditorDlg dialog(legend, parent);
            // The unique_ptr gives up the provider here and no longer deletes it. This has to come
            // before ShowModal, as the controls are enabled by whether there is data.
            dialog.SetDataProvider(provider.release());
            if (dialog.ShowModal() != wxID_OK)
                return false;
            legend = dialog.GetLegend();
            return true;
        });
    return true;
}();
} // namespace

// --- Cells -------------------------------------------------------------------------------------------

void HxGridCellColor::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                           bool)
{
    // The renderer sees the class only as the table's text, so the format written by GetValue has
    // to be the one parsed here.
    uint32_t colour = 0;
    ParseColourCellText(grid.GetTable()->GetValue(row, col).utf8_string(), colour);
    // Without a pen there is no outline, and the brush fills the whole cell.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Colours::ToWx(colour)));
    dc.DrawRectangle(rect);
}

// Asks for no room of its own; Refill sets the column widths.
wxSize HxGridCellColor::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    return wxSize(0, 0);
}

// Returns true only when another colour was chosen, so that the caller repaints for real changes.
// Cancelling or choosing the same colour leaves the argument untouched.
bool HxGridCellColor::Click(uint32_t& colour)
{
    uint32_t chosen = colour;
    if (!LandweaveLib::UI::GetMessageBoxHandler().PromptForColour(chosen) || chosen == colour)
        return false;
    colour = chosen;
    return true;
}

void HxGridCellLineWidth::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                               int col, bool isSelected)
{
    // The base class paints the background, selection included, so it has to come before the line.
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    int width = 1;
    LandweaveMFCUISDK::NumberValidation::ParseInteger(grid.GetTable()->GetValue(row, col).utf8_string(),
                                                      width);
    DrawWidthLine(dc, rect, width);
}

wxSize HxGridCellLineWidth::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    return wxSize(0, 0);
}

// Follows the rule of the colour cell: true, with the width replaced, only after OK with a
// different width.
bool HxGridCellLineWidth::Click(wxWindow* parent, int& width)
{
    HxLineWidthChooserDialog dialog(parent, width);
    if (dialog.ShowModal() != wxID_OK || dialog.GetWidth() == width)
        return false;
    width = dialog.GetWidth();
    return true;
}

// --- Line-width dialog -------------------------------------------------------------------------------

void LandweaveMFCUISDK::Resources::BuildLineWidthDialog(void* window)
{
    // The pointer must have been turned into void* from a wxDialog*, as the constructors do with
    // their cast, because casting back makes no adjustment for base classes.
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Line width");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(dialog, wxID_ANY, "Width:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // Read-only, so that the width changes only through the arrows and the field needs no
    // validation.
    row->Add(new wxTextCtrl(dialog, HxLineWidthChooserDialog::IDC_WIDTH, wxEmptyString, wxDefaultPosition,
                            wxSize(60, -1), wxTE_READONLY | wxTE_RIGHT),
             0, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxSpinButton(dialog, HxLineWidthChooserDialog::IDC_SPIN, wxDefaultPosition, wxDefaultSize,
                              wxSP_VERTICAL),
             0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(row);
    // A bare panel: the dialog's constructor finds it by its id and binds the painting of the
    // sample line.
    content->Add(new wxPanel(dialog, HxLineWidthChooserDialog::IDC_PREVIEW, wxDefaultPosition,
                             wxSize(200, 50), wxBORDER_SUNKEN),
                 1, wxEXPAND | wxTOP, 8);
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, content);
}

HxLineWidthChooserDialog::HxLineWidthChooserDialog(wxWindow* parent, int width)
    : wxDialog(parent, IDD, "Line width"), m_Width(width)
{
    // The layout is looked up as a dialog resource under the dialog's id. If there is none, the
    // dialog has no controls, which is why they are looked up with a null check.
    if (const auto* resource = static_cast<const HxDialogResource*>(
            LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD)))
        resource->build(static_cast<wxDialog*>(this));
    LandweaveMFCUISDK::DialogViews::SetText(*this, IDC_WIDTH, std::to_string(m_Width));
    // The handler reads m_Width at each paint, so Step only has to store the new width and ask for
    // a refresh.
    if (wxWindow* preview = FindWindow(IDC_PREVIEW))
        preview->Bind(wxEVT_PAINT,
                      [this, preview](wxPaintEvent&)
                      {
                          wxPaintDC dc(preview);
                          DrawWidthLine(dc, wxRect(preview->GetClientSize()), m_Width);
                      });
    // The arrows step the width; the button's own value is not used.
    Bind(
        wxEVT_SPIN_UP, [this](wxSpinEvent&) { Step(0); }, IDC_SPIN);
    Bind(
        wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { Step(1); }, IDC_SPIN);
}

// Despite its name, delta is a direction code: the up arrow passes 0 and the down arrow 1.
// StepLineWidth turns it into the next width.
void HxLineWidthChooserDialog::Step(int delta)
{
    m_Width = StepLineWidth(m_Width, delta);
    LandweaveMFCUISDK::DialogViews::SetText(*this, IDC_WIDTH, std::to_string(m_Width));
    Refresh();
}

// --- Legend editor -----------------------------------------------------------------------------------

void LandweaveMFCUISDK::Resources::BuildLegendEditorDialog(void* window)
{
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Legend editor");
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(new wxStaticText(dialog, 1126, "File:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    file->Add(new wxTextCtrl(dialog, HxLegendEditorDlg::IDC_FILE, wxEmptyString, wxDefaultPosition,
                             wxDefaultSize, wxTE_READONLY),
              1, wxALIGN_CENTER_VERTICAL);
    auto* classes = new wxBoxSizer(wxHORIZONTAL);
    classes->Add(new wxStaticText(dialog, 1127, "Classes:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    classes->Add(new wxTextCtrl(dialog, HxLegendEditorDlg::IDC_CLASSES, wxEmptyString, wxDefaultPosition,
                                wxSize(80, -1)),
                 0, wxALIGN_CENTER_VERTICAL);
    classes->Add(new wxSpinButton(dialog, HxLegendEditorDlg::IDC_SPIN, wxDefaultPosition, wxDefaultSize,
                                  wxSP_VERTICAL | wxSP_ARROW_KEYS),
                 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    classes->Add(new wxStaticText(dialog, 1128, "Kind:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
    // The order of the entries matters: the selected index is stored as the model's kind and set
    // from it, so 0 is categoric and 1 is intervals.
    auto* kind = new wxChoice(dialog, HxLegendEditorDlg::IDC_KIND);
    kind->Append("Categoric classes");
    kind->Append("Intervals");
    classes->Add(kind, 0, wxALIGN_CENTER_VERTICAL);
    classes->AddStretchSpacer();
    classes->Add(new wxButton(dialog, HxLegendEditorDlg::IDC_FROM_DATA, "Classes from data"), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    classes->Add(new wxButton(dialog, HxLegendEditorDlg::IDC_IMPORT, "Import..."), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    auto* grid = new wxGrid(dialog, HxLegendEditorDlg::IDC_GRID, wxDefaultPosition, wxSize(520, 300));
    auto* generate = new wxBoxSizer(wxHORIZONTAL);
    generate->Add(new wxButton(dialog, HxLegendEditorDlg::IDC_BOUNDS, "Class bounds..."));
    generate->Add(new wxButton(dialog, HxLegendEditorDlg::IDC_COLOURS, "Colours..."), 0, wxLEFT, 6);
    generate->Add(new wxButton(dialog, HxLegendEditorDlg::IDC_LABELS, "Labels..."), 0, wxLEFT, 6);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(file, 0, wxEXPAND);
    content->Add(classes, 0, wxEXPAND | wxTOP, 8);
    content->Add(grid, 1, wxEXPAND | wxTOP, 8);
    content->Add(generate, 0, wxTOP, 8);
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, content);
}

HxLegendEditorDlg::HxLegendEditorDlg(const HxMapLegend& legend, wxWindow* parent)
    : wxDialog(parent, IDD, "Legend editor", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Model(legend)
{
    // Builds the controls, so it has to come before the lookups by id and the validator below.
    if (const auto* resource = static_cast<const HxDialogResource*>(
            LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD)))
        resource->build(static_cast<wxDialog*>(this));
    // Taken after the controls are in place, so the user can enlarge the dialog but not shrink it
    // below its initial layout.
    SetMinSize(GetSize());
    m_Grid = wxDynamicCast(FindWindow(IDC_GRID), wxGrid);
    if (m_Grid != nullptr)
    {
        // Passing true makes the grid own the table and delete it. The table reads the dialog's
        // model directly, so a change in the model shows at the next repaint.
        m_Grid->SetTable(new LegendTable(m_Model), true);
        m_Grid->SetRowLabelSize(0);
        m_Grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &HxLegendEditorDlg::OnCellClick, this);
        // An edited bound can change the tint of the other bound in its row, so repainting the
        // edited cell alone would not do.
        m_Grid->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent&) { m_Grid->ForceRefresh(); });
        m_Grid->Bind(wxEVT_SIZE,
                     [this](wxSizeEvent& event)
                     {
                         // Skipping lets the grid handle its new size first. Refill waits until
                         // the event is done, because it reads the client width and sets column
                         // sizes itself.
                         event.Skip();
                         CallAfter([this] { Refill(); });
                     });
    }
    // Ties the text field to the model's class count within 1 to MaxClasses, so that reading the
    // fields writes straight into the model.
    if (wxWindow* classes = FindWindow(IDC_CLASSES))
        classes->SetValidator(
            LandweaveMFCUISDK::HxIntegerValidator(&m_Model.classes, 1, HxLegendEditorModel::MaxClasses));
    if (auto* spin = wxDynamicCast(FindWindow(IDC_SPIN), wxSpinButton))
        spin->SetRange(1, HxLegendEditorModel::MaxClasses);

    // The first fill waits for this event instead of happening in the constructor, because the
    // data provider is set between construction and ShowModal.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { RunGuarded(this, [this] { OnInit(); }); });
    // The handlers below hold copies of this lambda, since they run long after the constructor's
    // locals are gone.
    auto spin = [this](int delta)
    {
        RunGuarded(this,
                   [this, delta]
                   {
                       m_Model.Spin(delta);
                       TransferDataToWindow();
                       Refill();
                       UpdateControls();
                   });
    };
    Bind(
        wxEVT_SPIN_UP, [spin](wxSpinEvent&) { spin(1); }, IDC_SPIN);
    Bind(
        wxEVT_SPIN_DOWN, [spin](wxSpinEvent&) { spin(-1); }, IDC_SPIN);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&)
        {
            RunGuarded(this,
                       [this]
                       {
                           // Text events come while the user is still typing. An entry that the
                           // validator refuses leaves the grid as it is until the text is
                           // acceptable.
                           if (!ReadLegendEditorFields(*this))
                               return;
                           // The validator has already stored the new count in classes; this call
                           // lets the model act on it before the grid is resized.
                           m_Model.SetNumberOfClasses(m_Model.classes);
                           Refill();
                           UpdateControls();
                       });
        },
        IDC_CLASSES);
    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&)
        {
            RunGuarded(this,
                       [this]
                       {
                           // Also reads the class count, so a refused count blocks the change of
                           // kind; the model keeps its kind although the choice shows the new one.
                           if (!ReadLegendEditorFields(*this))
                               return;
                           m_Model.SetKind(m_Model.kind);
                           Refill();
                           UpdateControls();
                       });
        },
        IDC_KIND);
    BindButton(*this, IDC_BOUNDS, [this] { GenerateBounds(); });
    BindButton(*this, IDC_LABELS, [this] { GenerateLabels(); });
    BindButton(*this, IDC_COLOURS, [this] { GenerateColours(); });
    BindButton(*this, wxID_OK, [this] { OnOk(); });
    BindButton(*this, IDC_FROM_DATA,
               [this]
               {
                   // On success the class count can differ, so the fields, the grid and the
                   // buttons are all brought up to date. The import below does the same.
                   if (!m_Model.ClassesFromData())
                       return;
                   TransferDataToWindow();
                   Refill();
                   UpdateControls();
               });
    BindButton(*this, IDC_IMPORT,
               [this]
               {
                   if (!m_Model.Import())
                       return;
                   TransferDataToWindow();
                   Refill();
                   UpdateControls();
               });
}

// Order matters: the fields are set from the model before the grid is filled, and the buttons
// follow from the state that results.
void HxLegendEditorDlg::OnInit()
{
    {
        // The icon lives in the language resources.
        const LandweaveMFCUISDK::MFCUtils::HxResourceHandle language(
            HxResourceManagerSingleton::Instance().GetModule());
        const wxBitmap image = LandweaveMFCUISDK::MFCUtils::LoadResourceImage(HxResourceIcon, IDI_LEGEND);
        // Without an image the dialog keeps its default icon.
        if (image.IsOk())
        {
            wxIcon icon;
            icon.CopyFromBitmap(image);
            SetIcon(icon);
        }
    }
    LandweaveMFCUISDK::DialogViews::SetText(*this, IDC_FILE, m_Model.legend.GetFileName());
    TransferDataToWindow();
    Refill();
    UpdateControls();
}

// The kind and the arrows have no validators and are set by hand; the base class then fills the
// class count through its validator.
bool HxLegendEditorDlg::TransferDataToWindow()
{
    if (auto* kind = wxDynamicCast(FindWindow(IDC_KIND), wxChoice))
        kind->SetSelection(m_Model.kind);
    if (auto* spin = wxDynamicCast(FindWindow(IDC_SPIN), wxSpinButton))
        spin->SetValue(m_Model.classes);
    return wxDialog::TransferDataToWindow();
}

// The base class goes first, so a refused class count leaves the kind unread. With nothing
// selected the index is negative and the model keeps its kind.
bool HxLegendEditorDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    if (auto* kind = wxDynamicCast(FindWindow(IDC_KIND), wxChoice);
        kind != nullptr && kind->GetSelection() >= 0)
        m_Model.kind = kind->GetSelection();
    return true;
}

// Brings the grid in line with the model: checks the bounds, matches the row and column counts and
// divides the width. It is called after each change that may affect more than one cell.
void HxLegendEditorDlg::Refill()
{
    if (m_Grid == nullptr)
        return;
    // Holds back repainting until EndBatch, so that half-resized states are not shown.
    m_Grid->BeginBatch();
    // Has to precede the repaint, since GetAttr asks the model which rows are invalid.
    m_Model.ValidateBounds();
    Resize(*m_Grid, *m_Grid->GetTable(), m_Model.classes, m_Model.IsIntervals() ? 4 : 3);
    // A long number in exponent form serves as the measure, so that bounds fit whatever the font.
    const int numbers = m_Grid->GetTextExtent("-0.000000e+000").x + 16;
    int used = 0;
    for (int col = 0; col < m_Grid->GetNumberCols(); ++col)
    {
        if (col == 1)
            continue;
        const int width = col == 0 ? 70 : std::max(numbers, m_Grid->GetTextExtent("Upper bound").x + 16);
        m_Grid->SetColSize(col, width);
        used += width;
    }
    // The label column takes what is left, but at least 100 pixels: if the others use 290 of 520
    // it gets 230, and if they use 290 of 300 it gets 100 and the grid scrolls.
    m_Grid->SetColSize(1, std::max(100, m_Grid->GetClientSize().x - used));
    m_Grid->EndBatch();
    m_Grid->ForceRefresh();
}

void HxLegendEditorDlg::UpdateControls()
{
    if (wxWindow* fromData = FindWindow(IDC_FROM_DATA))
    {
        // Classes can be taken from data only for a categoric legend, and the button works only
        // once there is an analyser.
        fromData->Show(!m_Model.IsIntervals());
        fromData->Enable(m_Model.GetAnalyser() != nullptr);
    }
    // A gradient makes no sense for widths, which share the storage of the colours.
    if (wxWindow* colours = FindWindow(IDC_COLOURS))
        colours->Enable(!m_Model.IsWidthLegend() && m_Model.classes >= 1);
    for (int id : {IDC_LABELS, IDC_BOUNDS})
        if (wxWindow* button = FindWindow(id))
            button->Enable(m_Model.IsIntervals() && m_Model.classes > 0);
    // Showing or hiding a button changes the space its row needs, so the sizers run again.
    Layout();
}

void HxLegendEditorDlg::OnCellClick(wxGridEvent& event)
{
    // Clicks outside the first column pass on to the grid for selection and editing. A click on a
    // colour or width cell is not skipped, so the grid does nothing more with it.
    if (event.GetCol() != 0 || event.GetRow() < 0 || event.GetRow() >= m_Model.classes)
    {
        event.Skip();
        return;
    }
    RunGuarded(this,
               [this, &event]
               {
                   // A reference into the model, so the colour chooser changes the class in place.
                   uint32_t& value = m_Model.values[static_cast<std::size_t>(event.GetRow())];
                   bool changed = false;
                   if (m_Model.IsWidthLegend())
                   {
                       // A width is edited as a copy of the low byte; when stored, it replaces the
                       // whole value, upper bytes included.
                       int width = static_cast<int>(value & 0xFF);
                       changed = HxGridCellLineWidth::Click(this, width);
                       if (changed)
                           value = static_cast<uint32_t>(width);
                   }
                   else
                       changed = HxGridCellColor::Click(value);
                   if (changed)
                       m_Grid->ForceRefresh();
               });
}

// Closes the dialog only after three steps: the fields must be valid, no cell may be open for
// editing, and the model must accept the classes.
void HxLegendEditorDlg::OnOk()
{
    if (!ReadLegendEditorFields(*this))
        return;
    // An open cell editor is committed first, and the dialog stays open for another look.
    if (m_Grid != nullptr && m_Grid->IsCellEditControlShown())
    {
        m_Grid->DisableCellEditControl();
        // Moves the focus off the vanished cell editor and onto OK, ready for the next press.
        if (wxWindow* ok = FindWindow(wxID_OK))
            ok->SetFocus();
        Refill();
        return;
    }
    // A refused legend keeps the dialog open; Refill checks the bounds again, so that invalid rows
    // are tinted.
    if (!m_Model.Accept())
    {
        Refill();
        return;
    }
    EndModal(wxID_OK);
}

// Hands over a legend built from the model's present state, so edits not yet confirmed with OK are
// included. Cancelling leaves the model untouched.
void HxLegendEditorDlg::GenerateBounds()
{
    HxGenerateClassBoundsDlg dialog(this);
    dialog.SetLegend(m_Model.BuildLegend());
    // The analyser may be null, when there is no data; the button is enabled all the same.
    dialog.SetAnalyser(m_Model.GetAnalyser());
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_Model.ApplyBounds(dialog.GetLegend());
    Refill();
}

// Legend gives access to the dialog's own legend, which carries the classes in and the new labels
// out.
void HxLegendEditorDlg::GenerateLabels()
{
    HxGenerateLabelsDlg dialog(this);
    dialog.Legend() = m_Model.BuildLegend();
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_Model.ApplyLabels(dialog.Legend());
    Refill();
}

// Needs only the number of classes, as the model itself applies the chosen gradient to them.
// UpdateControls disables the button for width legends, so the values are colours here.
void HxLegendEditorDlg::GenerateColours()
{
    HxGenerateColorsDlg dialog(m_Model.classes, this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_Model.ApplyGradient(dialog.GetChosenGradient());
    Refill();
}
