#pragma once

#include <cstdint>
#include <string>

namespace LandweaveLib::UI
{

// Button sets, icons and default buttons keep the values of the Windows message-box styles, so
// that style numbers written by callers (0x10, 0x35, …) mean what they always meant.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;

// The answers: the identifier of the button pressed.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialog flags, kept by the numbers of the Windows dialog flags so that callers' values mean
// what they always meant. A handler honours those it can: an existing file for open, the overwrite
// question for save.
constexpr unsigned OFN_READONLY = 0x1;
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
constexpr unsigned OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;
constexpr unsigned OFN_CREATEPROMPT = 0x2000;
constexpr unsigned OFN_EXPLORER = 0x80000;
constexpr unsigned OFN_ENABLESIZING = 0x800000;

/// What a file prompt asks for.
struct HxFilePrompt
{
    /// An existing file to open; otherwise a name to save to.
    bool open = true;
    std::string title;
    /// Pairs of description and pattern, each followed by '|', the list ended by a second '|':
    /// "Excel files (*.xlsx)|*.xlsx|All files (*.*)|*.*||". Patterns may list several, split by ';'.
    std::string filter;
    /// The filter shown first, counted from 1.
    int filterIndex = 1;
    /// Appended (after a dot) to a typed name without extension; empty for none.
    std::string defaultExtension;
    /// The name the prompt starts with; empty for none.
    std::string initialName;
    unsigned flags = 0;
};

/// The one place where library code asks the user something: message boxes, questions and the
/// folder and file prompts. The desktop host installs a handler that shows real dialogs; without one the
/// headless handler answers at once (see `HxHeadlessMessageBoxHandler`); tests install a scripted
/// answerer. Handlers are called on the thread that asks.
class HxMessageBoxHandler
{
public:
    virtual ~HxMessageBoxHandler();

    /// Shows `text` under `caption` with the buttons and icon of `style`; answers the button pressed.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) = 0;

    /// Asks for a folder, starting at `folder`; on success stores the choice in `folder` and answers
    /// true; answers false when the user cancels.
    virtual bool BrowseForFolder(const std::string& title, std::string& folder) = 0;

    /// Asks for a file as `prompt` describes; on success stores the chosen name in `fileName` and the
    /// chosen filter's index (from 1) in `filterIndex` and answers true; answers false when the user
    /// cancels.
    virtual bool PromptForFile(const HxFilePrompt& prompt, std::string& fileName, int& filterIndex) = 0;

    /// Asks for a colour (0x00BBGGRR), starting at `colour`; on success stores the choice in
    /// `colour` and answers true; answers false when the user cancels.
    virtual bool PromptForColour(uint32_t& colour) = 0;

    /// Whether a person can answer. Prompt loops that ask again until the user gives up stop at
    /// once when nobody can.
    virtual bool IsInteractive() const = 0;
};

/// Answers without asking anybody: writes caption and text to stderr and answers the button a
/// person could not get wrong: OK for a plain box, Cancel where the box has it, No for a yes/no
/// question and Abort for abort/retry/ignore. The folder, file and colour prompts answer Cancel.
class HxHeadlessMessageBoxHandler : public HxMessageBoxHandler
{
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) override;
    bool BrowseForFolder(const std::string& title, std::string& folder) override;
    bool PromptForFile(const HxFilePrompt& prompt, std::string& fileName, int& filterIndex) override;
    bool PromptForColour(uint32_t& colour) override;
    bool IsInteractive() const override;

    /// The answer this handler gives for `style`.
    static int DefaultAnswer(unsigned style);
};

/// Installs `handler` (not owned; null restores the headless handler) and returns the previous one.
/// Set at start-up or in tests, not while other threads ask.
HxMessageBoxHandler* SetMessageBoxHandler(HxMessageBoxHandler* handler);

/// The handler in use; never null.
HxMessageBoxHandler& GetMessageBoxHandler();

/// The application's name, which handlers show as the caption of a box given none; set once by the
/// program at start-up (empty until then).
void SetApplicationName(const std::string& name);
const std::string& GetApplicationName();
/// `caption`, or the application's name when `caption` is empty.
std::string CaptionOrApplicationName(const std::string& caption);

/// Shortcut for `GetMessageBoxHandler().ShowMessageBox(text, caption, style)`.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style);

} // namespace LandweaveLib::UI
