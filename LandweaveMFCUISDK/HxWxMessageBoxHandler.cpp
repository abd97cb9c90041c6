#include "LandweaveMFCUISDK/HxWxMessageBoxHandler.h"

#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxMessageBoxButtons.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include <future>
#include <memory>

namespace LandweaveMFCUISDK
{

using namespace LandweaveLib::UI;

namespace
{
std::function<void(wxDialog&)> g_ShownHook;

struct ButtonRow
{
    int answer;
    wxWindowID id;
    const char* label;
};

// Each answer of the seam and the button that gives it, both ways.
const ButtonRow Buttons[] = {
    {IDOK, wxID_OK, "OK"},           {IDCANCEL, wxID_CANCEL, "Cancel"}, {IDABORT, wxID_ABORT, "&Abort"},
    {IDRETRY, wxID_RETRY, "&Retry"}, {IDIGNORE, wxID_IGNORE, "&Ignore"}, {IDYES, wxID_YES, "&Yes"},
    {IDNO, wxID_NO, "&No"},
};

const ButtonRow& RowOfAnswer(int answer)
{
    for (const ButtonRow& row : Buttons)
        if (row.answer == answer)
            return row;
    return Buttons[0];
}

int AnswerOfId(wxWindowID id)
{
    for (const ButtonRow& row : Buttons)
        if (row.id == id)
            return row.answer;
    return 0;
}

wxArtID IconOf(unsigned style)
{
    switch (style & MB_ICONMASK)
    {
    case MB_ICONERROR:
        return wxART_ERROR;
    case MB_ICONQUESTION:
        return wxART_QUESTION;
    case MB_ICONEXCLAMATION:
        return wxART_WARNING;
    case MB_ICONINFORMATION:
        return wxART_INFORMATION;
    default:
        return wxArtID();
    }
}

/// A message box: icon, text and the buttons of the style's set; ends with the wx id of the button.
class MessageBoxDialog : public wxDialog
{
public:
    MessageBoxDialog(const std::string& text, const std::string& caption, unsigned style)
        : wxDialog(DialogParent(), wxID_ANY, ShownText(LandweaveLib::UI::CaptionOrApplicationName(caption))),
          m_CloseAnswer(MessageBoxCloseAnswer(style))
    {
        auto* body = new wxBoxSizer(wxHORIZONTAL);
        const wxArtID icon = IconOf(style);
        if (!icon.empty())
            body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)), 0,
                      wxALL | wxALIGN_TOP, 10);
        auto* label = new wxStaticText(this, wxID_ANY, ShownText(text));
        label->Wrap(480);
        body->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);

        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        const std::vector<int> answers = MessageBoxAnswers(style);
        const unsigned defaultIndex = MessageBoxDefaultButton(style);
        for (std::size_t i = 0; i < answers.size(); ++i)
        {
            const ButtonRow& row = RowOfAnswer(answers[i]);
            auto* button = new wxButton(this, row.id, row.label);
            button->Bind(wxEVT_BUTTON, [this, id = row.id](wxCommandEvent&) { EndModal(id); });
            buttons->Add(button, 0, wxLEFT | wxRIGHT, 4);
            if (i == defaultIndex)
            {
                button->SetDefault();
                button->SetFocus();
            }
        }
        SetEscapeId(m_CloseAnswer != 0 ? RowOfAnswer(m_CloseAnswer).id : wxID_NONE);
        // Without Cancel (and with more than OK) the box ends through its buttons only.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (m_CloseAnswer != 0)
                EndModal(RowOfAnswer(m_CloseAnswer).id);
            else if (event.CanVeto())
                event.Veto();
        });

        auto* all = new wxBoxSizer(wxVERTICAL);
        all->Add(body, 1, wxEXPAND);
        all->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 10);
        SetSizerAndFit(all);
        CentreOnParent();
    }

private:
    int m_CloseAnswer;
};

/// Shows `dialog` modally, letting the test hook end it.
int ShowModalWithHook(wxDialog& dialog)
{
    if (g_ShownHook)
    {
        wxDialog* shown = &dialog;
        std::function<void(wxDialog&)> hook = g_ShownHook;
        dialog.CallAfter([shown, hook] { hook(*shown); });
    }
    return dialog.ShowModal();
}

/// Runs `ask` on the window thread and answers its result; from a worker, waits for it. A call
/// that the application destroys unrun (it is gone) answers `fallback`.
template <typename Result>
Result OnWindowThread(std::function<Result()> ask, Result fallback)
{
    if (wxThread::IsMain())
        return ask();
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr)
        return fallback;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    // The promise lives in the queued call only: a call destroyed unrun breaks it.
    app->CallAfter([promise, ask] {
        try
        {
            promise->set_value(ask());
        }
        catch (...)
        {
            promise->set_exception(std::current_exception());
        }
    });
    promise.reset();
    try
    {
        return answer.get();
    }
    catch (const std::future_error&)
    {
        return fallback;
    }
}
} // namespace

int HxWxMessageBoxHandler::ShowMessageBox(const std::string& text, const std::string& caption, unsigned style)
{
    return OnWindowThread<int>(
        [text, caption, style] {
            MessageBoxDialog dialog(text, caption, style);
            const int answer = AnswerOfId(ShowModalWithHook(dialog));
            return answer != 0 ? answer : MessageBoxCloseAnswer(style);
        },
        HxHeadlessMessageBoxHandler::DefaultAnswer(style));
}

bool HxWxMessageBoxHandler::BrowseForFolder(const std::string& title, std::string& folder)
{
    const std::string start = folder;
    std::string chosen;
    const bool ok = OnWindowThread<bool>(
        [title, start, &chosen]
        {
            wxDirDialog dialog(DialogParent(), ShownText(title), wxString::FromUTF8(start),
                               wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
            if (ShowModalWithHook(dialog) != wxID_OK)
                return false;
            chosen = dialog.GetPath().utf8_string();
            return true;
        },
        false);
    if (ok)
        folder = chosen;
    return ok;
}

namespace
{
/// The filter of a prompt, "description|pattern|…||", as a wx wildcard: the same pairs without the
/// closing bars.
wxString Wildcard(const std::string& filter)
{
    std::string pairs = filter;
    while (!pairs.empty() && pairs.back() == '|')
        pairs.pop_back();
    return wxString::FromUTF8(pairs);
}
} // namespace

bool HxWxMessageBoxHandler::PromptForFile(const LandweaveLib::UI::HxFilePrompt& prompt, std::string& fileName,
                                          int& filterIndex)
{
    using namespace LandweaveLib::UI;
    std::string chosen;
    int chosenFilter = 0;
    const bool ok = OnWindowThread<bool>(
        [&prompt, &chosen, &chosenFilter] {
            long style = prompt.open ? wxFD_OPEN : wxFD_SAVE;
            if (prompt.open && (prompt.flags & OFN_FILEMUSTEXIST) != 0)
                style |= wxFD_FILE_MUST_EXIST;
            if (!prompt.open && (prompt.flags & OFN_OVERWRITEPROMPT) != 0)
                style |= wxFD_OVERWRITE_PROMPT;
            const wxFileName initial(wxString::FromUTF8(prompt.initialName));
            wxFileDialog dialog(DialogParent(), ShownText(prompt.title), initial.GetPath(),
                                initial.GetFullName(), Wildcard(prompt.filter), style);
            if (prompt.filterIndex > 1)
                dialog.SetFilterIndex(prompt.filterIndex - 1);
            if (ShowModalWithHook(dialog) != wxID_OK)
                return false;
            wxFileName path(dialog.GetPath());
            if (!path.HasExt() && !prompt.defaultExtension.empty())
                path.SetExt(wxString::FromUTF8(prompt.defaultExtension));
            chosen = path.GetFullPath().utf8_string();
            chosenFilter = dialog.GetFilterIndex() + 1;
            return !chosen.empty();
        },
        false);
    if (ok)
    {
        fileName = chosen;
        filterIndex = chosenFilter;
    }
    return ok;
}

bool HxWxMessageBoxHandler::PromptForColour(uint32_t& colour)
{
    const uint32_t initial = colour;
    uint32_t chosen = initial;
    const bool ok = OnWindowThread<bool>(
        [initial, &chosen] {
            wxColourData data;
            data.SetChooseFull(true);
            data.SetColour(wxColour(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF));
            wxColourDialog dialog(DialogParent(), &data);
            if (ShowModalWithHook(dialog) != wxID_OK)
                return false;
            const wxColour result = dialog.GetColourData().GetColour();
            chosen = static_cast<uint32_t>(result.Red()) | (static_cast<uint32_t>(result.Green()) << 8) |
                     (static_cast<uint32_t>(result.Blue()) << 16);
            return true;
        },
        false);
    if (ok)
        colour = chosen;
    return ok;
}

void HxWxMessageBoxHandler::SetShownHook(std::function<void(wxDialog&)> hook)
{
    g_ShownHook = std::move(hook);
}

} // namespace LandweaveMFCUISDK
