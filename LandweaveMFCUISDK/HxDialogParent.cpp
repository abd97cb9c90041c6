#include "LandweaveMFCUISDK/HxDialogParent.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>

namespace LandweaveMFCUISDK
{

wxWindow* DialogParent()
{
    // The list holds the top-level windows in the order they were made: a modal dialog made later
    // runs above one made earlier.
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it)
    {
        auto* dialog = dynamic_cast<wxDialog*>(*it);
        if (dialog != nullptr && dialog->IsModal() && dialog->IsShown() && !dialog->IsBeingDeleted())
            return dialog;
    }
    wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (main != nullptr && main->IsShown() && !main->IsBeingDeleted())
        return main;
    return nullptr;
}

HxCentredOverParent::HxCentredOverParent(wxWindow& dialog) : m_Dialog(dialog), m_Parent(dialog.GetParent())
{
    m_Dialog.CentreOnParent();
    if (m_Parent == nullptr)
        return;
    m_Parent->Bind(wxEVT_SIZE, &HxCentredOverParent::OnParentChanged, this);
    m_Parent->Bind(wxEVT_MOVE, &HxCentredOverParent::OnParentChanged, this);
}

HxCentredOverParent::~HxCentredOverParent()
{
    if (m_Parent == nullptr)
        return;
    m_Parent->Unbind(wxEVT_SIZE, &HxCentredOverParent::OnParentChanged, this);
    m_Parent->Unbind(wxEVT_MOVE, &HxCentredOverParent::OnParentChanged, this);
}

void HxCentredOverParent::OnParentChanged(wxEvent& event)
{
    // The parent lays itself out too.
    event.Skip();
    m_Dialog.CentreOnParent();
}

class HxDialogsInFront::Filter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown())
            return Event_Skip;
        auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
        if (dialog == nullptr)
            return Event_Skip;
        // The show event comes once the toolkit has asked for the window to be mapped; the raise
        // reaches the window manager after that request, so it applies to the managed window. A
        // dialog that goes first takes its queued call with it.
        dialog->CallAfter(
            [dialog]
            {
                if (dialog->IsShown())
                    dialog->Raise();
            });
        return Event_Skip;
    }
};

HxDialogsInFront::HxDialogsInFront() : m_Filter(std::make_unique<Filter>())
{
    wxEvtHandler::AddFilter(m_Filter.get());
}

HxDialogsInFront::~HxDialogsInFront()
{
    wxEvtHandler::RemoveFilter(m_Filter.get());
}

} // namespace LandweaveMFCUISDK
