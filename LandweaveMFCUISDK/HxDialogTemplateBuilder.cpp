/*
 * Builds wxWidgets controls from a Windows dialog template. HxBuildWindowFromTemplate sizes the
 * window, then hands each item in template order to CreateControl, which finds the window class,
 * converts dialog units to pixels and translates the style bits. Control ids pass through
 * HxWindowIdFromControlId so that the standard buttons get their wxWidgets ids. An item of an
 * unknown class stops the build.
 */
#include "LandweaveMFCUISDK/HxDialogTemplateBuilder.h"

#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveMFCUISDK/CDlgTempl.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <cctype>
#include <string>

namespace LandweaveMFCUISDK
{
namespace
{
// These keep their Windows values because they are tested against the raw style words of the
// template.
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
constexpr std::uint32_t WS_VSCROLL = 0x00200000u;

// A template may give one of these numbers in place of a class name.
enum ClassNumber : std::uint16_t
{
    Button = 0x80,
    Edit = 0x81,
    Static = 0x82,
    ListBox = 0x83,
    ScrollBar = 0x84,
    ComboBox = 0x85
};

// Gives the class number of an item, or 0 if its class is not one of the six above.
std::uint16_t ClassOf(const CDlgTempl::CDlgItemTempl& item)
{
    if (const std::uint16_t number = item.GetClassNumber())
        return number;
    // No number means the class is given by name. Windows ignores case in class names, so "BUTTON"
    // is lowered to "button" and yields 0x80.
    std::string name = ConvertUtf16ToUtf8(item.GetClassName());
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // non-ASCII text can be.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct
    {
        const char* name;
        std::uint16_t number;
    } names[] = {{"button", Button},   {"edit", Edit},           {"static", Static},
                 {"listbox", ListBox}, {"scrollbar", ScrollBar}, {"combobox", ComboBox}};
    for (const auto& entry : names)
        if (name == entry.name)
            return entry.number;
    return 0;
}

// The new control belongs to parent, as wxWidgets children do; null means the class is unknown and
// nothing was made.
wxWindow* CreateControl(const CDlgTempl::CDlgItemTempl& item, wxWindow& parent)
{
    // An id of 0xFFFF is -1 in 16 bits and ends up as wxID_ANY.
    const int id = HxWindowIdFromControlId(item.m_Id == 0xFFFF ? -1 : item.m_Id);
    // Dialog units scale with the window's font, so the parent needs its final font before this
    // runs.
    const wxPoint position = parent.ConvertDialogToPixels(wxPoint(item.m_X, item.m_Y));
    const wxSize size = parent.ConvertDialogToPixels(wxSize(item.m_Width, item.m_Height));
    const wxString text = LandweaveMFCUISDK::ShownText(ConvertUtf16ToUtf8(item.GetTitle()));
    const std::uint32_t style = item.m_Style;
    long scrollBars = 0;
    if ((style & WS_HSCROLL) != 0)
        scrollBars |= wxHSCROLL;
    if ((style & WS_VSCROLL) != 0)
        scrollBars |= wxVSCROLL;
    switch (ClassOf(item))
    {
    case Button:
        // The low four bits hold one button type, not separate flags, so they are compared as a
        // whole.
        switch (style & 0xF)
        {
        case 2:
        case 3:
            return new wxCheckBox(&parent, id, text, position, size);
        case 5:
        case 6:
            return new wxCheckBox(&parent, id, text, position, size, wxCHK_3STATE);
        case 4:
        case 9:
            return new wxRadioButton(&parent, id, text, position, size);
        case 7:
            return new wxStaticBox(&parent, id, text, position, size);
        default:
        {
            auto* button = new wxButton(&parent, id, text, position, size);
            if ((style & 0xF) == 1)
                button->SetDefault();
            return button;
        }
        }
    case Edit:
    {
        long editStyle = 0;
        // Scroll bars are passed on only for a multi-line field.
        if ((style & 0x4) != 0)
            editStyle |= wxTE_MULTILINE | scrollBars;
        if ((style & 0x20) != 0)
            editStyle |= wxTE_PASSWORD;
        if ((style & 0x800) != 0)
            editStyle |= wxTE_READONLY;
        if ((style & 0x3) == 1)
            editStyle |= wxTE_CENTRE;
        else if ((style & 0x3) == 2)
            editStyle |= wxTE_RIGHT;
        return new wxTextCtrl(&parent, id, text, position, size, editStyle);
    }
    case Static:
    {
        const std::uint32_t type = style & 0x1F;
        // The bitmap starts empty; only its place and size come from the template.
        if (type == 0x3 || type == 0xE)
            return new wxStaticBitmap(&parent, id, wxNullBitmap, position, size);
        // Keeps the template's size when the label is set below.
        long textStyle = wxST_NO_AUTORESIZE;
        if (type == 1)
            textStyle |= wxALIGN_CENTRE_HORIZONTAL;
        else if (type == 2)
            textStyle |= wxALIGN_RIGHT;
        auto* label = new wxStaticText(&parent, id, wxEmptyString, position, size, textStyle);
        // SetLabelText shows an ampersand as it stands, whereas text given to the constructor
        // would turn it into a mnemonic mark.
        label->SetLabelText(text);
        return label;
    }
    case ListBox:
    {
        long listStyle = scrollBars;
        // Extended selection is tested first, so a style with both bits, such as 0x808, becomes
        // extended.
        if ((style & 0x800) != 0)
            listStyle |= wxLB_EXTENDED;
        else if ((style & 0x8) != 0)
            listStyle |= wxLB_MULTIPLE;
        if ((style & 0x2) != 0)
            listStyle |= wxLB_SORT;
        return new wxListBox(&parent, id, position, size, 0, nullptr, listStyle);
    }
    case ScrollBar:
        return new wxScrollBar(&parent, id, position, size,
                               (style & 0x1) != 0 ? wxSB_VERTICAL : wxSB_HORIZONTAL);
    case ComboBox:
    {
        const long sort = (style & 0x100) != 0 ? wxCB_SORT : 0;
        // A combo box's height in a template includes its open list; closed it is one line high.
        const wxSize closed(size.x, -1);
        // Both low bits set means a list without an edit field, so the title is not used; other
        // values give an editable box that starts with it.
        if ((style & 0x3) == 3)
            return new wxChoice(&parent, id, position, closed, 0, nullptr, sort);
        return new wxComboBox(&parent, id, text, position, closed, 0, nullptr, sort);
    }
    default:
        return nullptr;
    }
}
} // namespace

// Maps the Windows button numbers to wxWidgets ids, so that wxWidgets' own handling of OK and
// Cancel works; other ids pass through unchanged.
int HxWindowIdFromControlId(int controlId)
{
    switch (controlId)
    {
    case 1:
        return wxID_OK;
    case 2:
        return wxID_CANCEL;
    case 6:
        return wxID_YES;
    case 7:
        return wxID_NO;
    case -1:
        return wxID_ANY;
    default:
        return controlId;
    }
}

// Returns false at the first item that cannot be made; controls created before it stay in the
// window.
bool HxBuildWindowFromTemplate(const CDlgTempl& templ, wxWindow& window)
{
    const wxSize client = window.ConvertDialogToPixels(wxSize(templ.GetWidth(), templ.GetHeight()));
    if (auto* topLevel = dynamic_cast<wxTopLevelWindow*>(&window))
    {
        const std::u16string caption = templ.GetCaption();
        // An empty caption leaves the present title alone.
        if (!caption.empty())
            topLevel->SetTitle(LandweaveMFCUISDK::ShownText(ConvertUtf16ToUtf8(caption)));
    }
    else if ((templ.GetStyle() & WS_CHILD) != 0)
    {
        // The template's position is used only for a child window; a top-level window stays where
        // it is.
        window.Move(window.ConvertDialogToPixels(wxPoint(templ.GetX(), templ.GetY())));
    }
    // The template's size excludes borders and title bar, so it sets the client area.
    window.SetClientSize(client);
    for (int i = 0; i < templ.GetItemCount(); ++i)
    {
        const CDlgTempl::CDlgItemTempl& item = *templ.FindControlByPosition(i);
        wxWindow* control = CreateControl(item, window);
        if (control == nullptr)
            return false;
        // wxWidgets creates controls shown and enabled, so the opposite states are applied
        // afterwards.
        if ((item.m_Style & WS_VISIBLE) == 0)
            control->Hide();
        if ((item.m_Style & WS_DISABLED) != 0)
            control->Disable();
    }
    return true;
}

} // namespace LandweaveMFCUISDK
