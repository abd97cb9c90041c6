/*
 * Builds and runs three modal boxes: an error message with details that fold out, an about box,
 * and a box that waits while a function runs on another thread. The error and wait boxes get their
 * controls from a builder found by dialog ID and then look them up by control ID, skipping one
 * that is absent. Sizes and positions come from presenter code that works on plain numbers; the
 * code here measures the controls, passes the numbers over and applies the answer. After its
 * worker has ended, the wait box passes a caught HxException on to the error box.
 */
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxStandardAboutBox.h"
#include "LandweaveMFCUISDK/HxWaitDlg.h"

#include "HxLibraryResources.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/CDlgTempl.h"
#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxDialogTemplateBuilder.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/activityindicator.h>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <algorithm>
#include <vector>

using LandweaveMFCUISDK::HxDialogSize;
using LandweaveMFCUISDK::HxErrorMessagePresenter;

namespace
{
/// The toolkit's controls break lines at LF alone.
wxString ForDisplay(const std::string& text)
{
    wxString shown = LandweaveMFCUISDK::ShownText(text);
    // The presenter joins its lines with CR LF, so the pairs are reduced to LF before a control
    // gets them.
    shown.Replace("\r\n", "\n");
    return shown;
}

/// `text` broken into lines that `window` shows no wider than `width`: at spaces where a line fits,
/// and within a word wider than a line (a file's path) after its last '/' that fits, else after
/// the last character that fits. The toolkit then has nothing left to wrap, and the lines are
/// counted here.
std::vector<wxString> WrapToWidth(const wxWindow& window, const wxString& text, int width)
{
    const auto fits = [&window, width](const wxString& line)
    {
        return window.GetTextExtent(line).x <= width;
    };
    std::vector<wxString> lines;
    // The '\0' turns off the escape character of wxSplit. With its default, a backslash before a
    // separator would be swallowed and the separator would not split, which matters for texts
    // holding backslashes.
    for (const wxString& paragraph : wxSplit(text, '\n', '\0'))
    {
        wxString line;
        for (wxString word : wxSplit(paragraph, ' ', '\0'))
        {
            const wxString joined = line.empty() ? word : line + " " + word;
            if (fits(joined))
            {
                line = joined;
                continue;
            }
            // The word does not fit behind the current line, so that line is finished first and
            // the word starts on a fresh one.
            if (!line.empty())
                lines.push_back(line);
            while (word.length() > 1 && !fits(word))
            {
                // A cut of at least one character makes the remainder shorter on each pass, so the
                // loop ends even when a single character is wider than the width.
                std::size_t cut = 1;
                while (cut < word.length() && fits(word.Left(cut + 1)))
                    ++cut;
                // With "/maps/city.dat" and room for 8 characters, "/maps/ci" has its last slash
                // at index 5, so "/maps/" becomes a line and "city.dat" is left. A slash at index
                // 0 is passed over, as it would leave a line holding nothing else.
                const std::size_t slash = word.Left(cut).find_last_of('/');
                if (slash != wxString::npos && slash > 0)
                    cut = slash + 1;
                lines.push_back(word.Left(cut));
                word = word.Mid(cut);
            }
            // What is left of the word opens the next line, and the words after it may still join
            // it.
            line = word;
        }
        // Pushed even when empty, so a blank line in the text stays a blank line.
        lines.push_back(line);
    }
    return lines;
}

// A missing control counts as 0 by 0, which lets the layout be computed without special cases.
HxDialogSize SizeOf(const wxWindow* window)
{
    const wxSize size = window != nullptr ? window->GetSize() : wxSize(0, 0);
    return {size.x, size.y};
}

// The rectangle holds edges while SetSize wants a position and an extent, hence Width() and
// Height().
void Place(wxWindow* window, const HxPixelRect& rect)
{
    if (window != nullptr)
        window->SetSize(rect.left, rect.top, rect.Width(), rect.Height());
}

/// The picture of bitmap resource `id`, looked up from the current resource module; an empty bitmap
/// when there is none.
wxBitmap LoadBitmapResource(unsigned id)
{
    const auto* image =
        static_cast<const HxImageResource*>(LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceBitmap, id));
    if (image == nullptr || image->width == 0 || image->height == 0 || image->pixels == nullptr)
        return wxBitmap();
    wxImage picture(static_cast<int>(image->width), static_cast<int>(image->height));
    // The alpha channel has to exist before SetAlpha can write to it.
    picture.InitAlpha();
    for (std::uint32_t y = 0; y < image->height; ++y)
        for (std::uint32_t x = 0; x < image->width; ++x)
        {
            // Pixels lie row by row without padding, each with alpha in the top byte, then red,
            // green and blue. 0x80FF0000 is therefore red 255 at alpha 128.
            const std::uint32_t argb = image->pixels[y * image->width + x];
            picture.SetRGB(static_cast<int>(x), static_cast<int>(y), (argb >> 16) & 0xFF, (argb >> 8) & 0xFF,
                           argb & 0xFF);
            picture.SetAlpha(static_cast<int>(x), static_cast<int>(y), (argb >> 24) & 0xFF);
        }
    return wxBitmap(picture);
}
} // namespace

// Creates the controls without a sizer: their places are set later by HxErrorMessageDlg::Arrange.
// The pointer must have been a wxDialog pointer before it became void, because it is cast straight
// back. The dialog owns the controls and deletes them.
void LandweaveMFCUISDK::Resources::BuildErrorMessageDialog(void* window)
{
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Citylume");
    new wxStaticBitmap(dialog, HxErrorMessageDlg::IDC_ICON,
                       wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
    // Without automatic resizing, the control keeps the size that the constructor computes when
    // its label changes.
    new wxStaticText(dialog, HxErrorMessageDlg::IDC_MESSAGE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     wxST_NO_AUTORESIZE);
    new wxButton(dialog, HxErrorMessageDlg::IDC_MORE, "More >>");
    // The details wrap within the box's width, at blanks and inside a word (a path) wider than a line:
    // no part of a line lies beyond its edge. Read-only, the text stays selectable and copyable.
    new wxTextCtrl(dialog, HxErrorMessageDlg::IDC_DETAILS, wxEmptyString, wxDefaultPosition,
                   dialog->ConvertDialogToPixels(wxSize(240, 90)),
                   wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    ok->SetDefault();
}

// Works in a fixed order: build the controls, measure the message in the font of its control, set
// its size, fill in the details, then arrange and centre. Arrange reads the current control sizes,
// so the message must have its final size by then.
HxErrorMessageDlg::HxErrorMessageDlg(const HxException& exception, wxWindow* parent)
    : wxDialog(parent, IDD, "Citylume"), m_Presenter(exception)
{
    const auto* resource = static_cast<const HxDialogResource*>(
        LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD));
    if (resource != nullptr)
        resource->build(static_cast<wxDialog*>(this));

    if (auto* message = dynamic_cast<wxStaticText*>(FindWindow(IDC_MESSAGE)))
    {
        std::vector<HxDialogSize> extents;
        // Each line is measured separately, since the presenter takes one extent per line and
        // estimates the wrapped height from them.
        for (const std::string& line : m_Presenter.GetLines())
        {
            const wxSize extent = message->GetTextExtent(LandweaveMFCUISDK::ShownText(line));
            extents.push_back({extent.x, extent.y});
        }
        const HxDialogSize size = HxErrorMessagePresenter::MessageSize(extents);
        // SetLabelText escapes ampersands, so one in a message is shown instead of marking an
        // access key.
        message->SetLabelText(ForDisplay(m_Presenter.GetMessageText()));
        // Lines that fit stay whole: wrapping at their own measured width could break the last word.
        const bool tooWide = std::any_of(extents.begin(), extents.end(),
                                         [&size](const HxDialogSize& line) { return line.width > size.width; });
        int height = size.height;
        if (tooWide)
        {
            // A word wider than the rest of its line starts a line of its own, which the estimate by
            // width does not count: the lines are broken here and counted.
            const std::vector<wxString> lines = WrapToWidth(*message, message->GetLabelText(), size.width);
            wxString wrapped;
            for (const wxString& line : lines)
                wrapped += (wrapped.empty() ? "" : "\n") + line;
            message->SetLabelText(wrapped);
            // "Ag" has both a tall letter and a descender, so its height stands for a full line.
            const int lineHeight = message->GetTextExtent("Ag").y;
            // The counted height can only raise the estimate, and the count is capped at
            // MaximumMessageExtent so that a very long message does not make the box grow without
            // limit.
            height = std::max(height, std::min(static_cast<int>(lines.size()) * lineHeight,
                                               HxErrorMessagePresenter::MaximumMessageExtent));
        }
        message->SetSize(size.width, height);
    }
    // ChangeValue sets the text without sending a text event.
    if (auto* details = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_DETAILS)))
        details->ChangeValue(ForDisplay(m_Presenter.GetDetailsText()));
    if (wxWindow* more = FindWindow(IDC_MORE))
        more->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleDetails(); });
    // Arrange sets the client size, so centring has to come after it.
    Arrange();
    CentreOnParent();
}

// Takes the new state from the details control itself: visible becomes hidden and hidden becomes
// visible. Without that control the state stays false.
void HxErrorMessageDlg::ToggleDetails()
{
    wxWindow* details = FindWindow(IDC_DETAILS);
    m_DetailsShown = details != nullptr && !details->IsShown();
    Arrange();
}

// Applies the layout computed from the present control sizes and m_DetailsShown. It can run again
// and again: the details box is widened to the content width, and feeding that width back in gives
// the same content width, so the box does not creep wider with each toggle.
void HxErrorMessageDlg::Arrange()
{
    wxWindow* icon = FindWindow(IDC_ICON);
    wxWindow* message = FindWindow(IDC_MESSAGE);
    wxWindow* more = FindWindow(IDC_MORE);
    wxWindow* details = FindWindow(IDC_DETAILS);
    wxWindow* ok = FindWindow(wxID_OK);
    const HxErrorMessagePresenter::Layout layout = HxErrorMessagePresenter::Arrange(
        SizeOf(icon), SizeOf(message), SizeOf(more), SizeOf(details), SizeOf(ok), m_DetailsShown);
    Place(icon, layout.icon);
    Place(message, layout.message);
    Place(more, layout.toggle);
    Place(details, layout.details);
    Place(ok, layout.ok);
    // Visibility and label follow the same flag as the layout, which keeps the button text in step
    // with what is shown.
    if (details != nullptr)
        details->Show(m_DetailsShown);
    if (more != nullptr)
        more->SetLabel(HxErrorMessagePresenter::ToggleLabel(m_DetailsShown));
    SetClientSize(layout.client.width, layout.client.height);
}

void DisplayErrorMessageDlg(const HxException& exception, wxWindow* parent)
{
    // Windows may only be created on the main thread of a running application. Elsewhere a message
    // box takes over, and as it has nothing to fold out, the details are appended to the message.
    if (wxTheApp == nullptr || !wxThread::IsMain())
    {
        const HxErrorMessagePresenter presenter(exception);
        LandweaveLib::UI::ShowMessageBox(presenter.GetMessageText() + "\r\n\r\n" + presenter.GetDetailsText(),
                                         "Citylume", LandweaveLib::UI::MB_ICONEXCLAMATION);
        return;
    }
    // A caller without a parent window gets the one DialogParent() finds.
    HxErrorMessageDlg dialog(exception, parent != nullptr ? parent : LandweaveMFCUISDK::DialogParent());
    dialog.ShowModal();
}

// Only remembers the parent; the window itself is created in DoModal.
HxStandardAboutBox::HxStandardAboutBox(wxWindow* parent) : m_Parent(parent) {}

// Creates the window, adds the controls, fills them and runs the modal loop, in that order. The
// result is 1 however the box was closed, and also when Create failed.
int HxStandardAboutBox::DoModal()
{
    if (!Create(m_Parent, wxID_ANY, LandweaveMFCUISDK::ShownText(GetCaption()), wxDefaultPosition,
                wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return 1;
    // An empty popup with caption, modal frame and font, 50 x 50 dialog units; the controls follow.
    CDlgTempl templ;
    templ.SetFontInfoA(8, "MS Sans Serif");
    // The size given here is provisional, because OnInitDialog sets the client area from the
    // pictures.
    templ.SetDlgTemplate(0x80C000C0u, 0x80, 0, 0, 50, 50);
    LandweaveMFCUISDK::HxBuildWindowFromTemplate(templ, *this);
    CreateControls();
    OnInitDialog();
    {
        // A product shows its about box at start-up, right after the frame.
        LandweaveMFCUISDK::HxCentredOverParent centred(*this);
        ShowModal();
    }
    return 1;
}

// Must run before OnInitDialog and SetupLayout, which use these pointers without checking them.
// The pictures start empty and the texts blank.
void HxStandardAboutBox::CreateControls()
{
    m_Header = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
    m_Partner = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
    m_Info = new wxTextCtrl(this, IDC_INFO, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxVSCROLL);
    m_VersionLine = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_OK = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, ConvertDialogToPixels(wxSize(50, 14)));
    m_OK->SetDefault();
}

// Loads the pictures, builds the sizers, sizes the window and then fills in the texts. A resource
// ID of 0 means that there is no picture, and a picture that cannot be loaded is treated the same
// way.
bool HxStandardAboutBox::OnInitDialog()
{
    HxDialogSize header;
    if (GetHeaderGraphicResourceID() != 0)
    {
        const wxBitmap picture = LoadBitmapResource(GetHeaderGraphicResourceID());
        if (picture.IsOk())
        {
            m_Header->SetBitmap(picture);
            header = {picture.GetWidth(), picture.GetHeight()};
        }
    }
    m_Header->SetMinSize(wxSize(header.width, header.height));
    // Sizers give hidden windows no room, so a missing picture leaves no gap in the column.
    m_Header->Show(header.height > 0);
    int partnerHeight = 0;
    const wxBitmap partner = GetProjectPartnerGraphicResourceID() != 0
                                 ? LoadBitmapResource(GetProjectPartnerGraphicResourceID())
                                 : wxBitmap();
    if (partner.IsOk())
    {
        m_Partner->SetBitmap(partner);
        m_Partner->SetMinSize(partner.GetSize());
        partnerHeight = partner.GetHeight();
    }
    m_Partner->Show(partner.IsOk());

    SetupLayout();
    const HxDialogSize client = ClientSize(header, partnerHeight);
    SetClientSize(client.width, client.height);
    m_VersionLine->SetLabelText(LandweaveMFCUISDK::ShownText(GetVersionLine()));
    SetTitle(LandweaveMFCUISDK::ShownText(GetCaption()));
    m_Info->ChangeValue(ForDisplay(GetInfoText()));
    // The texts were set after the window got its size, so the sizers are run once more before
    // centring.
    Layout();
    CentreOnParent();
    return true;
}

// Stacks header, text, partner picture, version line and button. The info text alone has a stretch
// factor in the column, so it takes whatever height the others leave. The dialog owns the sizers
// from SetSizer on.
void HxStandardAboutBox::SetupLayout()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_Header, 0, wxALIGN_CENTER_HORIZONTAL);
    column->Add(m_Info, 1, wxEXPAND | wxALL, 7);
    column->Add(m_Partner, 0, wxALIGN_CENTER_HORIZONTAL);
    column->Add(m_VersionLine, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The spacer takes the free width and pushes the button to the right edge.
    row->AddStretchSpacer(1);
    row->Add(m_OK, 0);
    column->Add(row, 0, wxEXPAND | wxALL, 7);
    SetSizer(column);
}

void LandweaveMFCUISDK::Resources::BuildWaitDialog(void* window)
{
    auto* dialog = static_cast<wxDialog*>(window);
    auto* busy = new wxActivityIndicator(dialog, HxWaitDlg::IDC_ICON);
    // Room for four lines of the message.
    const int lineHeight = dialog->GetCharHeight();
    // The message is not known yet when the dialog is fitted, so the text control gets a fixed
    // size instead of one taken from its label.
    auto* text = new wxStaticText(dialog, HxWaitDlg::IDC_MESSAGE, wxEmptyString, wxDefaultPosition,
                                  wxSize(dialog->ConvertDialogToPixels(wxSize(150, 0)).x, 4 * lineHeight),
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(busy, 0, wxALIGN_CENTER_VERTICAL | wxALL, 12);
    row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 12);
    dialog->SetSizerAndFit(row);
}

// The style has a caption but no close box. Filling in the texts and starting the worker wait for
// the init event, which comes when the box is shown.
HxWaitDlg::HxWaitDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Dialog", wxDefaultPosition, wxDefaultSize, wxCAPTION)
{
    const auto* resource = static_cast<const HxDialogResource*>(
        LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD));
    if (resource != nullptr)
        resource->build(static_cast<wxDialog*>(this));
    Bind(wxEVT_INIT_DIALOG,
         [this](wxInitDialogEvent& event)
         {
             OnInitDialog();
             // Skipping lets the default handling of the init event run as well.
             event.Skip();
         });
    // Only the end of the function closes the box.
    Bind(wxEVT_CHAR_HOOK,
         [](wxKeyEvent& event)
         {
             // A dialog turns Escape into Cancel and Return into its default button, so these keys
             // are swallowed here; others pass through.
             const int key = event.GetKeyCode();
             if (key != WXK_ESCAPE && key != WXK_RETURN && key != WXK_NUMPAD_ENTER)
                 event.Skip();
         });
    Bind(wxEVT_CLOSE_WINDOW,
         [](wxCloseEvent& event)
         {
             if (event.CanVeto())
                 event.Veto();
         });
}

// Destroying a std::thread that is still joinable ends the program, and the worker uses members of
// this object, so it has to finish first.
HxWaitDlg::~HxWaitDlg()
{
    if (m_Worker.joinable())
        m_Worker.join();
}

// Runs on the main thread while the box is being shown. It reads the title, the message and the
// function, so they must be set before DoModal. The worker starts last, once the controls are
// ready.
void HxWaitDlg::OnInitDialog()
{
    SetTitle(LandweaveMFCUISDK::ShownText(m_Title));
    if (auto* text = dynamic_cast<wxStaticText*>(FindWindow(IDC_MESSAGE)))
        text->SetLabelText(ForDisplay(m_Message));
    if (auto* busy = dynamic_cast<wxActivityIndicator*>(FindWindow(IDC_ICON)))
        busy->Start();
    wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    // Without a visible main window other than this box there is nothing to centre over, and the
    // screen is used.
    if (main != nullptr && main != this && main->IsShown())
    {
        const wxRect area = main->GetScreenRect();
        const HxPixelPoint at = LandweaveMFCUISDK::WaitDialogPosition({area.GetLeft(), area.GetTop(),
                                                                       area.GetLeft() + area.GetWidth(),
                                                                       area.GetTop() + area.GetHeight()},
                                                                      SizeOf(this));
        Move(at.x, at.y);
    }
    else
    {
        CentreOnScreen();
    }
    m_Worker = std::thread(
        [this]
        {
            try
            {
                if (m_Function)
                    m_Function();
            }
            catch (...)
            {
                // An exception leaving a thread function would end the program, so it is kept and
                // rethrown in DoModal.
                m_Error = std::current_exception();
            }
            // Windows belong to the main thread, so the worker only queues the closing there. This
            // also happens after a failure or when no function is set.
            CallAfter(
                [this]
                {
                    if (IsModal())
                        EndModal(wxID_CANCEL);
                });
        });
}

// Shows the box until the worker is done, then reports an error on the calling thread. IDCANCEL is
// returned after success and failure alike.
int HxWaitDlg::DoModal()
{
    ShowModal();
    // The worker may still be on its way out when the modal loop ends. Joining also guarantees
    // that its write to m_Error is visible here.
    if (m_Worker.joinable())
        m_Worker.join();
    if (m_Error)
    {
        // The caption falls back from the box's own title to the application's name, and to
        // nothing when there is no application.
        const std::string caption =
            !m_Title.empty() ? m_Title
                             : (wxTheApp != nullptr ? wxTheApp->GetAppDisplayName().utf8_string() : "");
        try
        {
            // Rethrowing is the way to sort the stored exception by type: HxException gets the box
            // with details, others a plain message box.
            std::rethrow_exception(m_Error);
        }
        catch (const HxException& error)
        {
            DisplayErrorMessageDlg(error, GetParent());
        }
        catch (const std::exception& error)
        {
            LandweaveLib::UI::ShowMessageBox(error.what(), caption, LandweaveLib::UI::MB_ICONERROR);
        }
        catch (...)
        {
            LandweaveLib::UI::ShowMessageBox("An unknown error occurred.", caption,
                                             LandweaveLib::UI::MB_ICONERROR);
        }
        // Cleared so that a later DoModal does not report the same error again.
        m_Error = nullptr;
    }
    return LandweaveLib::UI::IDCANCEL;
}
