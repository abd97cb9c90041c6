#include "LandweaveMFCUISDK/HxWxMessageBoxHandler.h"

#include "LandweaveMFCUISDK/HxBrowsePresenter.h"
#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxMessageBoxButtons.h"
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include "port/HxToolkitFileChooser.h"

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

#include <boost/algorithm/string/split.hpp>

#include <algorithm>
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

/// The name that the file or folder dialog `dialog`, ended with OK, stands for, as bytes: what its
/// chooser holds, or `fallback` (the dialog's own path) where the toolkit has no chooser to ask. A
/// dialog that gives no name says so: its OK then chose nothing.
std::string ChosenPath(wxDialog& dialog, const std::string& fallback)
{
    std::string name;
    if (!HxChooserFileName(dialog, name))
        name = fallback;
    if (name.empty())
        LandweaveLib::UI::ShowMessageBox(
            "The name chosen cannot be used: the dialog gave no local file name for it.", std::string(),
            LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    return name;
}

/// `path` with its last part, which a save dialog takes from the text typed into its name field, as
/// the bytes that text stands for (see `PathToWx`). A last part that is no UTF-8 text is the name of
/// a file picked from the list, already as its bytes.
std::string WithTypedNameAsBytes(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const wxString typed = wxString::FromUTF8(path.substr(start));
    if (typed.empty())
        return path;
    return path.substr(0, start) + PathFromWx(typed);
}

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
            wxDirDialog dialog(DialogParent(), ShownText(title), PathToWx(start),
                               wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
            if (ShowModalWithHook(dialog) != wxID_OK)
                return false;
            chosen = ChosenPath(dialog, PathFromWx(dialog.GetPath()));
            return !chosen.empty();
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

/// The patterns of each filter of a prompt's filter text, in order.
std::vector<std::vector<std::string>> FilterPatterns(const std::string& filter)
{
    std::vector<std::vector<std::string>> lists;
    std::vector<std::string> parts;
    boost::split(parts, filter, [](char c) { return c == '|'; });
    for (std::size_t i = 1; i < parts.size(); i += 2)
    {
        if (parts[i - 1].empty() && parts[i].empty())
            break;
        std::vector<std::string> patterns;
        boost::split(patterns, parts[i], [](char c) { return c == ';'; });
        patterns.erase(std::remove(patterns.begin(), patterns.end(), std::string()), patterns.end());
        lists.push_back(std::move(patterns));
    }
    return lists;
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
            const wxFileName initial(PathToWx(prompt.initialName));
            // A save dialog's name field holds text, which the toolkit would be given as the name's
            // bytes: a name that is not UTF-8 goes in as the characters that stand for its bytes,
            // which the answer turns back into them.
            wxFileDialog dialog(DialogParent(), ShownText(prompt.title), initial.GetPath(),
                                prompt.open ? initial.GetFullName() : wxString(), Wildcard(prompt.filter),
                                style);
            // A map named in Latin-1 is listed by the filter of its extension too.
            HxMatchChooserFiltersOnBytes(dialog, FilterPatterns(prompt.filter));
            if (!prompt.open && !initial.GetFullName().empty() &&
                !HxSetChooserTypedName(dialog, initial.GetFullName().utf8_string()))
                dialog.SetFilename(initial.GetFullName());
            if (prompt.filterIndex > 1)
                dialog.SetFilterIndex(prompt.filterIndex - 1);
            if (ShowModalWithHook(dialog) != wxID_OK)
                return false;
            std::string path = ChosenPath(dialog, PathFromWx(dialog.GetPath()));
            if (path.empty())
                return false;
            const std::string given = path;
            if (!prompt.open)
                path = WithTypedNameAsBytes(path);
            wxFileName withExtension(PathToWx(path));
            if (!withExtension.HasExt() && !prompt.defaultExtension.empty())
                withExtension.SetExt(wxString::FromUTF8(prompt.defaultExtension));
            path = PathFromWx(withExtension.GetFullPath());
            // The chooser asked about the name it was given, which stands for another one here.
            if (path != given && (style & wxFD_OVERWRITE_PROMPT) != 0 &&
                !Controls::HxFileBrowsePresenter::ConfirmReplace(path, prompt.title))
                return false;
            chosen = path;
            // A save dialog without filters has no filter to tell (the toolkit asserts when asked).
            chosenFilter = prompt.filter.empty() ? 1 : dialog.GetFilterIndex() + 1;
            return true;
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
