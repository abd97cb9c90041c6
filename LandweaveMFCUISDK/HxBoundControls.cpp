/*
 * Ties wxWidgets controls to the parameter or output objects whose values they show and change.
 * User input goes to the object through SetText or AddTime; changes made elsewhere come back
 * through a callback that m_Relay wraps and that refreshes the control. A parameter refuses a
 * value by throwing from SetText, which is turned into a message box here. The controls work with
 * or without an interface and before or after Create, so the methods check for a missing window or
 * parameter first.
 */
#include "LandweaveMFCUISDK/HxBoundControls.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include <wx/window.h>

#include <exception>

namespace
{

// Called from the catch blocks around SetText, so that a refusal ends as a message and does not
// leave an event handler or a destructor as an exception.
void ShowParameterRefusal(const std::exception& error)
{
    LandweaveLib::UI::ShowMessageBox(error.what(), std::string(), LandweaveLib::UI::MB_OK);
}

} // namespace

HxSingleValueCtrl::HxSingleValueCtrl(HxSingleValueParameterInterface* parameter)
{
    if (parameter != nullptr)
        SetParameterInterface(parameter);
}

HxSingleValueCtrl::HxSingleValueCtrl(HxSingleValueOutputInterface* output)
{
    if (output != nullptr)
        SetOutputInterface(output);
}

HxSingleValueCtrl::~HxSingleValueCtrl()
{
    // Callbacks made by ChangedCallback capture this object, so the relay is cut before the value
    // is written back and the interfaces are deleted.
    m_Relay.Cut();
    // Whether the toolkit still reports the focus leaving a window it destroys differs between its
    // ports: a value being typed is written here.
    if (m_Editing && GetParameterInterface() != nullptr && GetHandle() != nullptr)
        WriteBack();
    // A focus change the toolkit reports while it destroys the window must not reach this part.
    Unbind(wxEVT_SET_FOCUS, &HxSingleValueCtrl::OnSetFocus, this);
    Unbind(wxEVT_KILL_FOCUS, &HxSingleValueCtrl::OnKillFocus, this);
    // Comes last because the write-back above still uses the parameter.
    DeleteInterfaces();
}

bool HxSingleValueCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style)
{
    // Right alignment replaces whatever the caller asked for; the centre flag is removed because
    // the two contradict each other.
    style = (style & ~static_cast<long>(wxTE_CENTRE)) | wxTE_RIGHT;
    if (!wxTextCtrl::Create(parent, id, wxEmptyString, position, size, style))
        return false;
    Bind(wxEVT_SET_FOCUS, &HxSingleValueCtrl::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &HxSingleValueCtrl::OnKillFocus, this);
    // GetText takes true while the value is being edited and false for plain display. A parameter
    // gives an editable box, an output a read-only one, and with neither the box is disabled.
    if (HxSingleValueParameterInterface* parameter = GetParameterInterface())
        ShowText(parameter->GetText(FindFocus() == this));
    else if (HxSingleValueOutputInterface* output = GetOutputInterface())
    {
        ShowText(output->GetText(false));
        SetEditable(false);
    }
    else
        Disable();
    return true;
}

void HxSingleValueCtrl::ShowText(const std::string& text)
{
    LandweaveMFCUISDK::ShowInField(*this, text);
}

// Brings text, enabled state and editability in line with the current interface. Both states are
// set explicitly because the previous interface may have left others: a box that showed an output
// is read-only until a parameter makes it editable again.
void HxSingleValueCtrl::UpdateWindowState()
{
    if (GetHandle() == nullptr)
        return;
    if (HxSingleValueParameterInterface* parameter = GetParameterInterface())
    {
        ShowText(parameter->GetText(m_Editing));
        Enable();
        SetEditable(true);
    }
    else if (HxSingleValueOutputInterface* output = GetOutputInterface())
    {
        ShowText(output->GetText(false));
        Enable();
        SetEditable(false);
    }
    else
    {
        ShowText(std::string());
        Disable();
    }
}

// Refreshes the text after a change of the value. Unlike UpdateWindowState it neither enables nor
// disables the window, and during editing it asks the parameter for the editing form.
void HxSingleValueCtrl::UpdateFromInterface()
{
    if (GetHandle() == nullptr)
        return;
    if (HxSingleValueParameterInterface* parameter = GetParameterInterface())
        ShowText(parameter->GetText(m_Editing));
    if (HxSingleValueOutputInterface* output = GetOutputInterface())
    {
        ShowText(output->GetText(false));
        SetEditable(false);
    }
}

boost::function<void()> HxSingleValueCtrl::ChangedCallback()
{
    return m_Relay.OnWindowThread([this] { UpdateFromInterface(); });
}

void HxSingleValueCtrl::OnSetFocus(wxFocusEvent& event)
{
    // wxWidgets needs focus events skipped so that the native control does its own handling, such
    // as showing the caret.
    event.Skip();
    // A second focus event without a write-back in between must not load the text again, as that
    // would overwrite what the user has typed.
    if (!m_Editing)
    {
        if (HxSingleValueParameterInterface* parameter = GetParameterInterface())
            ShowText(parameter->GetText(true));
    }
    m_Editing = true;
}

void HxSingleValueCtrl::OnKillFocus(wxFocusEvent& event)
{
    // The parent learns of the focus loss too.
    event.Skip();
    if (GetParameterInterface() != nullptr)
        WriteBack();
}

// Hands the typed text to the parameter, ends the editing state and shows the parameter's text in
// display form. Callers must have checked that there is a parameter. After a refusal the box shows
// what the parameter now returns, not the rejected input.
void HxSingleValueCtrl::WriteBack()
{
    HxSingleValueParameterInterface* parameter = GetParameterInterface();
    try
    {
        parameter->SetText(LandweaveMFCUISDK::FieldText(*this));
    }
    catch (const std::exception& error)
    {
        ShowParameterRefusal(error);
    }
    // Cleared on both paths, accepted or refused, so that the next focus loads the editing form
    // again.
    m_Editing = false;
    ShowText(parameter->GetText(false));
}

namespace LandweaveMFCUISDK::Controls
{

HxCheckBox::HxCheckBox(HxSingleValueParameterInterface* parameter)
{
    if (parameter != nullptr)
        SetParameterInterface(parameter);
}

HxCheckBox::~HxCheckBox()
{
    m_Relay.Cut();
    // The check box owns its parameter.
    delete m_Parameter;
}

bool HxCheckBox::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                        const wxSize& size, long style)
{
    if (!wxCheckBox::Create(parent, id, label, position, size, style))
        return false;
    // Bound only once the window exists; a parameter given to the constructor is first shown here.
    Bind(wxEVT_CHECKBOX, &HxCheckBox::OnClicked, this);
    if (m_Parameter != nullptr)
        UpdateFromInterface();
    else
        Disable();
    return true;
}

// Takes ownership of the parameter and deletes the one it replaces. Passing the current pointer
// again is allowed and deletes nothing. Before Create only the pointer and the callback are set,
// and Create shows the value later.
void HxCheckBox::SetParameterInterface(HxSingleValueParameterInterface* parameter)
{
    if (m_Parameter != parameter)
        delete m_Parameter;
    m_Parameter = parameter;
    if (GetHandle() != nullptr)
    {
        if (m_Parameter != nullptr)
        {
            // Only the text "1" means checked; "0" or any other text leaves the box clear.
            SetValue(m_Parameter->GetText(true) == "1");
            Enable();
        }
        else
        {
            SetValue(false);
            Disable();
        }
    }
    if (m_Parameter != nullptr)
        m_Parameter->SetChangedCallback(m_Relay.OnWindowThread([this] { UpdateFromInterface(); }));
}

void HxCheckBox::UpdateFromInterface()
{
    // SetValue raises no wxEVT_CHECKBOX, so a refresh does not write the value back to the
    // parameter.
    if (GetHandle() != nullptr && m_Parameter != nullptr)
        SetValue(m_Parameter->GetText(true) == "1");
}

void HxCheckBox::OnClicked(wxCommandEvent& event)
{
    event.Skip();
    // Command events travel up from child windows to their parents, so an event from another
    // control can arrive here.
    if (event.GetEventObject() != this || m_Parameter == nullptr)
        return;
    try
    {
        m_Parameter->SetText(GetValue() ? "1" : "0");
    }
    catch (const std::exception& error)
    {
        ShowParameterRefusal(error);
        // The toolkit has already toggled the box, so after a refusal it is set back to the
        // parameter's value.
        UpdateFromInterface();
    }
}

HxAddTimeButton::HxAddTimeButton(HxTimeLineInterface* parameter) : m_Parameter(parameter) {}

HxAddTimeButton::~HxAddTimeButton()
{
    delete m_Parameter;
}

bool HxAddTimeButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                             const wxSize& size, long style)
{
    if (!wxButton::Create(parent, id, label, position, size, style))
        return false;
    Bind(wxEVT_BUTTON, &HxAddTimeButton::OnClicked, this);
    // The button can be pressed only while there is a parameter to add a time to; SetParameter
    // keeps to the same rule.
    Enable(m_Parameter != nullptr);
    return true;
}

// Takes ownership like the check box does: a different earlier parameter is deleted, the same
// pointer is kept.
void HxAddTimeButton::SetParameter(HxTimeLineInterface* parameter)
{
    if (m_Parameter != parameter)
        delete m_Parameter;
    m_Parameter = parameter;
    if (GetHandle() != nullptr)
        Enable(m_Parameter != nullptr);
}

void HxAddTimeButton::OnClicked(wxCommandEvent& event)
{
    // Clicks of other controls are passed on, while the button's own click is consumed here.
    if (event.GetEventObject() != this)
    {
        event.Skip();
        return;
    }
    if (m_Parameter == nullptr)
        return;
    // The dialog is handed the current simulation time, and the same variable is then given to
    // AddTime. When AddTime returns false the user is told that the time already has a value.
    boost::posix_time::ptime time = HxSendLandweaveMessage::GetSimulationTime();
    if (!LandweaveMFCUISDK::Dialogs::AskForTime(time))
        return;
    // The dialog may have outlasted a view replaced meanwhile.
    if (m_Parameter != nullptr && !m_Parameter->AddTime(time))
        LandweaveLib::UI::ShowMessageBox("A value is already specified for that time.", std::string(),
                                         LandweaveLib::UI::MB_OK);
}

HxFileBrowseRasterMapCtrl::HxFileBrowseRasterMapCtrl(const std::string& title,
                                                     HxSingleValueParameterInterface* parameter)
    : HxFileBrowseCtrl(title, OpenFile, RasterMapFiles | AllFiles)
{
    // SetValue reports a refusal to the user itself, so its result can be dropped here.
    m_SignalChanged.connect([this] { SetValue(); });
    if (parameter != nullptr)
        SetParameter(parameter);
}

HxFileBrowseRasterMapCtrl::~HxFileBrowseRasterMapCtrl()
{
    m_Relay.Cut();
    // A name being typed is written before the window goes (see the edit box).
    if (m_Parameter != nullptr && GetEdit() != nullptr && FindFocus() == GetEdit())
    {
        // Written directly and not through SetValue, which on a refusal also queues a focus
        // change, of no use to a window being destroyed.
        try
        {
            m_Parameter->SetText(PathFromWx(GetEdit()->GetValue()));
        }
        catch (const std::exception& error)
        {
            ShowParameterRefusal(error);
        }
    }
    delete m_Parameter;
}

bool HxFileBrowseRasterMapCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                       const wxSize& size)
{
    if (!HxFileBrowseCtrl::Create(parent, id, position, size))
        return false;
    ShowParameter();
    return true;
}

void HxFileBrowseRasterMapCtrl::ShowParameter()
{
    if (GetEdit() == nullptr)
        return;
    if (m_Parameter != nullptr)
    {
        // ChangeValue, unlike the toolkit's SetValue, sends no text event, so showing a value does
        // not count as typing.
        GetEdit()->ChangeValue(PathToWx(m_Parameter->GetText(false)));
        Enable();
    }
    else
    {
        GetEdit()->ChangeValue(wxEmptyString);
        Disable();
    }
}

// Takes ownership of the parameter and deletes a different earlier one. The new value is shown
// before the callback is registered.
void HxFileBrowseRasterMapCtrl::SetParameter(HxSingleValueParameterInterface* parameter)
{
    if (m_Parameter != parameter)
        delete m_Parameter;
    m_Parameter = parameter;
    ShowParameter();
    if (m_Parameter != nullptr)
        m_Parameter->SetChangedCallback(m_Relay.OnWindowThread([this] { UpdateFromParameter(); }));
}

void HxFileBrowseRasterMapCtrl::UpdateFromParameter()
{
    if (GetEdit() != nullptr && m_Parameter != nullptr)
        GetEdit()->ChangeValue(PathToWx(m_Parameter->GetText(false)));
}

// Writes the edit's text to the parameter. Returns true also when there is nothing to write to,
// and false only after a refusal; the typed text then stays in the edit and the focus returns
// there, so that the user can correct it.
bool HxFileBrowseRasterMapCtrl::SetValue()
{
    if (m_Parameter == nullptr || GetEdit() == nullptr)
        return true;
    try
    {
        m_Parameter->SetText(PathFromWx(GetEdit()->GetValue()));
        return true;
    }
    catch (const std::exception& error)
    {
        ShowParameterRefusal(error);
        // Not from inside the toolkit's own focus change.
        CallAfter(
            [this]
            {
                if (GetEdit() != nullptr)
                    GetEdit()->SetFocus();
            });
        return false;
    }
}

void HxFileBrowseRasterMapCtrl::OnEditFocusLost(wxFocusEvent& event)
{
    event.Skip();
    SetValue();
}

} // namespace LandweaveMFCUISDK::Controls
