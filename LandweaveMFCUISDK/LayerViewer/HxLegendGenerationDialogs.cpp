// The class-bound and label dialogs: their layouts and thin views over their logic.

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"

#include "HxDialogViewSupport.h"
#include "HxLibraryResources.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using LandweaveMFCUISDK::HxIntegerValidator;
using LandweaveMFCUISDK::DialogViews::BindButton;
using LandweaveMFCUISDK::DialogViews::RunGuarded;

namespace
{
// Gives null both when the dialog has no window with this id and when that window is of another
// class, so callers test the result.
template <class T> T* Control(wxWindow& dialog, int id)
{
    return wxDynamicCast(dialog.FindWindow(id), T);
}

// Fills exactly two cells. The grids have two columns, so anything added besides must also come in
// pairs or labels and controls would slip against each other.
void AddRow(wxWindow* dialog, wxFlexGridSizer* grid, const char* label, wxWindow* control)
{
    grid->Add(new wxStaticText(dialog, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
}

void BuildFromResources(wxDialog& dialog, int id)
{
    const auto* resource =
        static_cast<const HxDialogResource*>(LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, id));
    // An id without a resource leaves the dialog without controls, which is why the code below
    // tests each window it looks up.
    if (resource != nullptr)
        resource->build(&dialog);
}

/// The fields read as the dialog framework's data exchange reads them: refused fields say so.
bool ReadFields(wxDialog& dialog)
{
    // The transfer runs only once every validator has accepted its field, so a refused field
    // changes nothing in the model. Both dialogs override the transfer, so this call also reads
    // their choices and check boxes.
    return dialog.Validate() && dialog.TransferDataFromWindow();
}

/// The data exchange of a bound: shown in its shortest form, read as a real number. A field whose
/// text is still the one shown keeps the value it showed, so that a bound taken from the data or
/// the legend is not moved by the digits its text leaves out.
class BoundValidator : public wxValidator
{
public:
    // The validator does not own the number it points to, which must outlive it. Here it is a
    // setting in the dialog's own model.
    explicit BoundValidator(double* value) : m_Value(value) {}
    BoundValidator(const BoundValidator& other) = default;

    // SetValidator keeps a clone, not the object it is given, so the copy has to carry the pointer
    // and the shown text.
    wxObject* Clone() const override { return new BoundValidator(*this); }

    bool TransferToWindow() override
    {
        if (auto* edit = wxDynamicCast(GetWindow(), wxTextCtrl))
        {
            // Remembered for Read, which compares the field with it to see whether the user
            // changed anything.
            m_Shown = HxGenerateClassBoundsModel::FormatBound(*m_Value);
            // Unlike SetValue, ChangeValue sends no text event, so filling the field does not look
            // like typing.
            edit->ChangeValue(LandweaveMFCUISDK::ShownText(m_Shown));
        }
        return true;
    }

    // Only checks: the number read here is dropped, and TransferFromWindow reads the field again
    // to store it. On refusal the field gets the focus with its text selected, ready to be typed
    // over.
    bool Validate(wxWindow*) override
    {
        double value = 0.0;
        std::string message;
        if (Read(value, message))
            return true;
        LandweaveLib::UI::ShowMessageBox(message, std::string(),
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
        if (auto* edit = wxDynamicCast(GetWindow(), wxTextCtrl))
        {
            edit->SetFocus();
            edit->SelectAll();
        }
        return false;
    }

    bool TransferFromWindow() override
    {
        double value = 0.0;
        std::string message;
        // Read works on a local number, so a refused text never reaches the setting.
        if (!Read(value, message))
            return false;
        *m_Value = value;
        return true;
    }

private:
    bool Read(double& value, std::string& message) const
    {
        // Starts from the stored number, so that an unchanged text returns it in full: if
        // 0.123456789 is shown as 0.123457 and left alone, 0.123456789 is what comes back. A
        // window that is not a text field also counts as unchanged.
        value = *m_Value;
        auto* edit = wxDynamicCast(GetWindow(), wxTextCtrl);
        if (edit == nullptr)
            return true;
        const std::string text = edit->GetValue().utf8_string();
        return text == m_Shown || LandweaveMFCUISDK::NumberValidation::CheckNumber(text, value, message);
    }

    double* m_Value;
    std::string m_Shown;
};
} // namespace

void LandweaveMFCUISDK::Resources::BuildClassBoundsDialog(void* window)
{
    // The pointer must have been a wxDialog pointer when it became void, as in BuildFromResources.
    // A pointer to another class in the hierarchy would not be adjusted by this cast.
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Generate class bounds");
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    AddRow(dialog, grid, "Order:", new wxChoice(dialog, HxGenerateClassBoundsDlg::IDC_ORDER));
    // Fills the label column, so that the check box lines up with the controls.
    grid->AddSpacer(0);
    grid->Add(new wxCheckBox(dialog, HxGenerateClassBoundsDlg::IDC_USE_DATA_RANGE,
                             "Take the interval from the data"));
    AddRow(dialog, grid, "Lower bound:",
           new wxTextCtrl(dialog, HxGenerateClassBoundsDlg::IDC_LOWER, wxEmptyString, wxDefaultPosition,
                          wxSize(160, -1)));
    AddRow(dialog, grid, "Upper bound:", new wxTextCtrl(dialog, HxGenerateClassBoundsDlg::IDC_UPPER));
    auto* method = new wxBoxSizer(wxHORIZONTAL);
    // Made with every item, so that the box is wide enough for the longest; the dialog fills it
    // again when it opens.
    wxArrayString methods;
    for (const std::string& name : HxGenerateClassBoundsModel::MethodNames())
        methods.Add(LandweaveMFCUISDK::ShownText(name));
    method->Add(new wxChoice(dialog, HxGenerateClassBoundsDlg::IDC_METHOD, wxDefaultPosition, wxDefaultSize,
                             methods),
                1, wxALIGN_CENTER_VERTICAL);
    // The choice and the button share a nested sizer because together they may take only one cell
    // of the grid.
    method->Add(new wxButton(dialog, HxGenerateClassBoundsDlg::IDC_BEST, "Best fit"), 0, wxLEFT, 6);
    grid->Add(new wxStaticText(dialog, wxID_ANY, "Method:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(method, 1, wxEXPAND);
    // Read-only: ShowFit writes it, and the transfers leave it out.
    AddRow(dialog, grid, "Goodness of variance fit:",
           new wxTextCtrl(dialog, HxGenerateClassBoundsDlg::IDC_FIT, wxEmptyString, wxDefaultPosition,
                          wxDefaultSize, wxTE_READONLY));
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, grid);
}

void LandweaveMFCUISDK::Resources::BuildLabelsDialog(void* window)
{
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Generate labels");
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Made with its items, so that the box is wide enough for the longest.
    wxArrayString patterns;
    for (const char* name : HxGenerateLabelsModel::PatternNames)
        patterns.Add(name);
    AddRow(dialog, grid, "Pattern:",
           new wxChoice(dialog, HxGenerateLabelsDlg::IDC_PATTERN, wxDefaultPosition, wxDefaultSize, patterns));
    AddRow(dialog, grid, "Decimals:", new wxTextCtrl(dialog, HxGenerateLabelsDlg::IDC_DECIMALS));
    grid->AddSpacer(0);
    grid->Add(new wxCheckBox(dialog, HxGenerateLabelsDlg::IDC_SHOW_UNIT, "Append a unit"));
    AddRow(dialog, grid, "Unit:", new wxTextCtrl(dialog, HxGenerateLabelsDlg::IDC_UNIT));
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, grid);
}

// --- Class bounds ------------------------------------------------------------------------------------

HxGenerateClassBoundsDlg::HxGenerateClassBoundsDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Generate class bounds")
{
    // The controls have to exist before the validators and handlers below can be attached to them.
    BuildFromResources(*this, IDD);
    HxGenerateClassBoundsModel::Settings& values = m_Model.values;
    // The validators point straight into the model's settings, so the base class's transfer moves
    // both bounds. The overrides below handle the other controls.
    if (wxWindow* lower = FindWindow(IDC_LOWER))
        lower->SetValidator(BoundValidator(&values.lower));
    if (wxWindow* upper = FindWindow(IDC_UPPER))
        upper->SetValidator(BoundValidator(&values.upper));
    Bind(wxEVT_INIT_DIALOG, &HxGenerateClassBoundsDlg::OnInit, this);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&)
        {
            RunGuarded(this,
                       [this]
                       {
                           // ReadFields replaces the method with the one selected in the dialog,
                           // so the former one is saved first for ApplyWithFallback.
                           const int previous = m_Model.values.method;
                           if (!ReadFields(*this))
                               return;
                           EnableInterval();
                           // Going back to a typed interval only frees the fields. The bounds keep
                           // their last values until they are edited.
                           if (m_Model.values.useDataRange == 0)
                               return;
                           m_Model.TakeDataRange();
                           // Shows the range just taken and renews the texts that the bound
                           // validators compare with.
                           TransferDataToWindow();
                           m_Model.ApplyWithFallback(previous);
                           ShowFit();
                       });
        },
        IDC_USE_DATA_RANGE);
    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&)
        {
            RunGuarded(this,
                       [this]
                       {
                           // A change of order does not refresh the goodness of fit; the other
                           // handlers do.
                           if (ReadFields(*this))
                               m_Model.ApplyOrder();
                       });
        },
        IDC_ORDER);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { RunGuarded(this, [this] { ReadAndApply(); }); }, IDC_METHOD);
    for (int id : {IDC_LOWER, IDC_UPPER})
        if (wxWindow* edit = FindWindow(id))
            edit->Bind(wxEVT_KILL_FOCUS,
                       [this](wxFocusEvent& event)
                       {
                           // The text control must see the focus loss as well, so the event is
                           // passed on.
                           event.Skip();
                           // A message box inside the focus change would fight it: apply afterwards.
                           CallAfter([this] { RunGuarded(this, [this] { ReadAndApply(); }); });
                       });
    BindButton(*this, IDC_BEST,
               [this]
               {
                   const int previous = m_Model.values.method;
                   if (!ReadFields(*this))
                       return;
                   m_Model.FindBestMethod(previous);
                   // The choice has to follow the method that was found: the next ReadFields would
                   // otherwise put the old selection back into the model.
                   if (auto* method = Control<wxChoice>(*this, IDC_METHOD))
                       method->SetSelection(m_Model.values.method);
                   ShowFit();
               });
    BindButton(*this, wxID_OK,
               [this]
               {
                   // This handler ends the dialog itself, so refused fields keep it open for
                   // correction.
                   if (!ReadFields(*this))
                       return;
                   m_Model.Accept();
                   EndModal(wxID_OK);
               });
}

void HxGenerateClassBoundsDlg::OnInit(wxInitDialogEvent&)
{
    RunGuarded(this,
               [this]
               {
                   // The model is opened first, since the method count, the enabled state and all
                   // the values shown below come from it.
                   m_Model.Open();
                   if (auto* order = Control<wxChoice>(*this, IDC_ORDER))
                   {
                       // Emptied first so that opening the dialog again does not double the items.
                       // The position of an item is the stored value: 0 for ascending, 1 for
                       // descending.
                       order->Clear();
                       order->Append("Ascending");
                       order->Append("Descending");
                   }
                   if (auto* method = Control<wxChoice>(*this, IDC_METHOD))
                   {
                       // The layout listed every method to settle the width. Only as many as the
                       // model offers are put back, in the same order, because the position is the
                       // method's number.
                       method->Clear();
                       for (int i = 0; i < m_Model.GetMethodCount(); ++i)
                           method->Append(
                               LandweaveMFCUISDK::ShownText(HxGenerateClassBoundsModel::MethodNames()[i]));
                   }
                   // Without values there is neither a range to take nor a fit to compare, so both
                   // controls are disabled.
                   const bool values = m_Model.HasValues();
                   if (wxWindow* range = FindWindow(IDC_USE_DATA_RANGE))
                       range->Enable(values);
                   if (wxWindow* best = FindWindow(IDC_BEST))
                       best->Enable(values);
                   // Comes after the lists are filled, because clearing a choice also loses its
                   // selection.
                   TransferDataToWindow();
                   EnableInterval();
                   // The range of the data replaces the bounds shown so far, hence the second
                   // transfer.
                   if (m_Model.values.useDataRange != 0)
                   {
                       m_Model.TakeDataRange();
                       TransferDataToWindow();
                   }
                   // No earlier method exists at this point, so the current one serves as its own
                   // fallback.
                   m_Model.ApplyWithFallback(m_Model.values.method);
                   ShowFit();
               });
}

// Shared by the method choice and by leaving a bound field. The method is saved before reading,
// since reading overwrites it with the new selection.
void HxGenerateClassBoundsDlg::ReadAndApply()
{
    const int previous = m_Model.values.method;
    if (!ReadFields(*this))
        return;
    m_Model.ApplyWithFallback(previous);
    ShowFit();
}

void HxGenerateClassBoundsDlg::ShowFit()
{
    LandweaveMFCUISDK::DialogViews::SetText(*this, IDC_FIT, m_Model.GetFitText());
}

void HxGenerateClassBoundsDlg::EnableInterval()
{
    // The bounds can be typed only while they are not taken from the data.
    const bool free = m_Model.values.useDataRange == 0;
    for (int id : {IDC_LOWER, IDC_UPPER})
        if (wxWindow* edit = FindWindow(id))
            edit->Enable(free);
}

bool HxGenerateClassBoundsDlg::TransferDataToWindow()
{
    const HxGenerateClassBoundsModel::Settings& values = m_Model.values;
    if (auto* order = Control<wxChoice>(*this, IDC_ORDER))
        order->SetSelection(values.order);
    if (auto* range = Control<wxCheckBox>(*this, IDC_USE_DATA_RANGE))
        range->SetValue(values.useDataRange != 0);
    if (auto* method = Control<wxChoice>(*this, IDC_METHOD))
        method->SetSelection(values.method);
    // The base call fills the bounds through their validators; the controls above have none and
    // are set by hand.
    return wxDialog::TransferDataToWindow();
}

bool HxGenerateClassBoundsDlg::TransferDataFromWindow()
{
    // The bounds are read first, so that a refused one leaves order, data range and method as they
    // were.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    HxGenerateClassBoundsModel::Settings& values = m_Model.values;
    // Without a selection the position is -1. The stored value is then kept, so a negative number
    // never gets into the settings.
    if (auto* order = Control<wxChoice>(*this, IDC_ORDER); order != nullptr && order->GetSelection() >= 0)
        values.order = order->GetSelection();
    if (auto* range = Control<wxCheckBox>(*this, IDC_USE_DATA_RANGE))
        values.useDataRange = range->GetValue() ? 1 : 0;
    if (auto* method = Control<wxChoice>(*this, IDC_METHOD); method != nullptr && method->GetSelection() >= 0)
        values.method = method->GetSelection();
    return true;
}

// --- Labels ------------------------------------------------------------------------------------------

HxGenerateLabelsDlg::HxGenerateLabelsDlg(wxWindow* parent) : wxDialog(parent, IDD, "Generate labels")
{
    BuildFromResources(*this, IDD);
    // Decimals outside 0 to MaxDecimals are refused by the validator. The unit has no validator
    // and is moved by the overrides below.
    if (wxWindow* decimals = FindWindow(IDC_DECIMALS))
        decimals->SetValidator(
            HxIntegerValidator(&m_Model.values.decimals, 0, HxGenerateLabelsModel::MaxDecimals));
    Bind(wxEVT_INIT_DIALOG,
         [this](wxInitDialogEvent&)
         {
             m_Model.Open();
             if (auto* pattern = Control<wxChoice>(*this, IDC_PATTERN))
             {
                 // The layout has already added these items, so without clearing each pattern
                 // would appear twice.
                 pattern->Clear();
                 for (const char* name : HxGenerateLabelsModel::PatternNames)
                     pattern->Append(name);
             }
             TransferDataToWindow();
         });
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&)
        {
            // Reading and showing again brings the unit field's enabled state in line with the
            // check box. If the decimals are refused, the field stays as it was.
            if (ReadFields(*this))
                TransferDataToWindow();
        },
        IDC_SHOW_UNIT);
    BindButton(*this, wxID_OK,
               [this]
               {
                   if (!ReadFields(*this))
                       return;
                   // Generate works on the settings, so it must follow a successful read and come
                   // before the dialog closes.
                   m_Model.Generate();
                   EndModal(wxID_OK);
               });
}

bool HxGenerateLabelsDlg::TransferDataToWindow()
{
    const HxGenerateLabelsModel::Settings& values = m_Model.values;
    if (auto* pattern = Control<wxChoice>(*this, IDC_PATTERN))
        pattern->SetSelection(values.pattern);
    if (auto* show = Control<wxCheckBox>(*this, IDC_SHOW_UNIT))
        show->SetValue(values.showUnit != 0);
    LandweaveMFCUISDK::DialogViews::SetText(*this, IDC_UNIT, HxShownLegendText(values.unit));
    // Whether a unit can be typed is asked of the model, so its settings must be current before
    // this runs.
    if (wxWindow* unit = FindWindow(IDC_UNIT))
        unit->Enable(m_Model.IsUnitEnabled());
    return wxDialog::TransferDataToWindow();
}

bool HxGenerateLabelsDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    HxGenerateLabelsModel::Settings& values = m_Model.values;
    if (auto* pattern = Control<wxChoice>(*this, IDC_PATTERN);
        pattern != nullptr && pattern->GetSelection() >= 0)
        values.pattern = pattern->GetSelection();
    if (auto* show = Control<wxCheckBox>(*this, IDC_SHOW_UNIT))
        values.showUnit = show->GetValue() ? 1 : 0;
    // The former unit is passed along with the typed text, just as EditLabel does for a label, so
    // it has to be read before the assignment replaces it.
    values.unit = HxEditedLegendText(LandweaveMFCUISDK::DialogViews::GetText(*this, IDC_UNIT), values.unit,
                                     HxLegendHoldsLatin1(m_Model.legend));
    return true;
}
