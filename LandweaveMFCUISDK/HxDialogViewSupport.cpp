#include "HxDialogViewSupport.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/textwrapper.h>
#include <wx/tooltip.h>
#include <wx/window.h>

namespace LandweaveMFCUISDK::DialogViews
{

namespace
{
/// Collects the wrapped lines of a text.
class LineCollector : public wxTextWrapper
{
public:
    wxString text;

protected:
    void OnOutputLine(const wxString& line) override { text += line; }
    void OnNewLine() override { text += '\n'; }
};

/// Tool tips are wrapped at this width, in pixels.
constexpr int kTipWidth = 500;
} // namespace

std::string GetText(wxWindow& dialog, int id)
{
    auto* edit = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl);
    return edit != nullptr ? LandweaveMFCUISDK::FieldText(*edit) : std::string();
}

void SetText(wxWindow& dialog, int id, const std::string& text)
{
    if (auto* edit = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl))
        LandweaveMFCUISDK::ShowInField(*edit, text);
}

void SetTip(wxWindow& window, const std::string& text)
{
    if (text.empty())
    {
        window.UnsetToolTip();
        return;
    }
    LineCollector lines;
    lines.Wrap(&window, LandweaveMFCUISDK::ShownText(text), kTipWidth);
    window.SetToolTip(lines.text);
}

std::string ToStored(const wxTextCtrl& field)
{
    const std::string text = LandweaveMFCUISDK::FieldText(field);
    std::string stored;
    stored.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        stored += text[i];
    }
    return stored;
}

void FocusControl(wxWindow& dialog, int id)
{
    wxWindow* control = dialog.FindWindow(id);
    if (control == nullptr)
        return;
    control->SetFocus();
    if (auto* edit = wxDynamicCast(control, wxTextCtrl))
        edit->SelectAll();
}

void FinishOkCancel(wxDialog& dialog, wxSizer* content)
{
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(content, 1, wxEXPAND | wxALL, 10);
    all->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
             10);
    dialog.SetSizerAndFit(all);
    dialog.CentreOnParent();
}

void RunGuarded(wxWindow* parent, const std::function<void()>& work)
{
    try
    {
        work();
    }
    catch (const HxException& error)
    {
        DisplayErrorMessageDlg(error, parent);
    }
    catch (const std::exception& error)
    {
        LandweaveLib::UI::ShowMessageBox(error.what(), std::string(), LandweaveLib::UI::MB_ICONERROR);
    }
}

void BindButton(wxWindow& window, int id, std::function<void()> work)
{
    window.Bind(
        wxEVT_BUTTON, [&window, work = std::move(work)](wxCommandEvent&) { RunGuarded(&window, work); }, id);
}

} // namespace LandweaveMFCUISDK::DialogViews
