#include "HxHelpViewer.h"

#include "HxHostDialogs.h"

#include "LandweaveMFCUISDK/HxPathText.h"

#include <wx/bookctrl.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/log.h>
#include <wx/version.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HxHelpViewer::~HxHelpViewer() = default;

namespace
{
/// The toolkit's help window, shown at once where it was put. The toolkit would otherwise first
/// realise it at a size of one or two pixels, while it asks the window manager for the size of its
/// decorations (its tool bar then complains of a negative size), and let the window manager place it.
class ShownInPlaceHelpFrame : public wxHtmlHelpFrame
{
public:
    explicit ShownInPlaceHelpFrame(wxHtmlHelpData* data) : wxHtmlHelpFrame(data)
    {
#ifdef __WXGTK__
        m_deferShow = false;
#endif
    }
};

/// The toolkit's help controller whose window opens centred over the program's frame, laid out
/// before it is first shown.
class CentredHelpController : public wxHtmlHelpController
{
public:
    explicit CentredHelpController(wxWindow* over) : wxHtmlHelpController(wxHF_DEFAULT_STYLE), m_Over(over) {}

protected:
    /// As the toolkit's own, with a window shown in place, centred over `m_Over` and laid out. The
    /// steps up to `m_helpFrame = frame` are a copy of `wxHtmlHelpController::CreateHelpFrame` of
    /// wxWidgets 3.2 (src/html/helpctrl.cpp, as 3.2.2 has it), and `ShownInPlaceHelpFrame` sets
    /// a member of that version's frame: another version may make its frame otherwise, so the
    /// copy is compared with it before this builds there.
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override
    {
        static_assert(wxCHECK_VERSION(3, 2, 0) && !wxCHECK_VERSION(3, 3, 0),
                      "the help frame's making mirrors wxWidgets 3.2: compare it with this version's");
        auto* frame = new ShownInPlaceHelpFrame(data);
        frame->SetController(this);
        frame->SetTitleFormat(m_titleFormat);
        frame->Create(m_parentWindow, wxID_ANY, wxEmptyString, m_FrameStyle
#if wxUSE_CONFIG
                      ,
                      m_Config, m_ConfigRoot
#endif
        );
        frame->SetShouldPreventAppExit(m_shouldPreventAppExit);
        m_helpFrame = frame;
        if (m_Over != nullptr)
        {
            const wxRect over = m_Over->GetScreenRect();
            wxRect rect(wxPoint(), frame->GetSize());
            rect = rect.CentreIn(over);
            // Kept on the display that shows the frame, where it fits.
            rect.SetPosition(HxHostDialogs::KeptOnDisplay(*m_Over, rect.GetPosition(), rect.GetSize()));
            frame->SetSize(rect);
        }
        // The controls take their places before the toolkit first shows them: the pages of the
        // window's notebook get their sizes only from the toolkit, and a list or tree at the size it
        // was made with is too small for its scroll bars.
        frame->Layout();
        LayOutPages(*frame);
        return frame;
    }

private:
    /// Gives every page of the notebooks under `window` the notebook's size and lays it out.
    static void LayOutPages(wxWindow& window)
    {
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(&window))
            for (std::size_t i = 0; i < book->GetPageCount(); ++i)
            {
                wxWindow* page = book->GetPage(i);
                page->SetSize(book->GetClientSize());
                page->Layout();
            }
        for (wxWindow* child : window.GetChildren())
            LayOutPages(*child);
    }

    wxWindow* m_Over;
};

class HtmlHelpViewer : public HxHelpViewer
{
public:
    explicit HtmlHelpViewer(wxWindow* over) : m_Over(over)
    {
        // A help book is a zip archive that the toolkit reads through its file system.
        static const bool archives = []
        {
            wxFileSystem::AddHandler(new wxArchiveFSHandler);
            return true;
        }();
        (void)archives;
    }

    std::string DisplayContents(const std::string& book) override
    {
        if (!Load(book))
            return NotABook(book);
        m_Controller->DisplayContents();
        return std::string();
    }

    std::string DisplayIndex(const std::string& book) override
    {
        if (!Load(book))
            return NotABook(book);
        m_Controller->DisplayIndex();
        return std::string();
    }

private:
    static std::string NotABook(const std::string& book)
    {
        return "The help file '" + book + "' cannot be read: it is not a help book.";
    }

    // One controller per book; the book may change between calls when the program folder does.
    bool Load(const std::string& book)
    {
        if (m_Controller && m_Book == book)
            return true;
        m_Controller = std::make_unique<CentredHelpController>(m_Over);
        m_Book = book;
        // The toolkit would tell of a broken book itself; the caller tells once, naming the file.
        wxLogNull quiet;
        if (!m_Controller->AddBook(wxFileName(LandweaveMFCUISDK::PathToWx(book))))
        {
            m_Controller.reset();
            m_Book.clear();
            return false;
        }
        return true;
    }

    wxWindow* m_Over;
    std::unique_ptr<wxHtmlHelpController> m_Controller;
    std::string m_Book;
};
} // namespace

std::unique_ptr<HxHelpViewer> MakeHtmlHelpViewer(wxWindow* over)
{
    return std::make_unique<HtmlHelpViewer>(over);
}

namespace HxHelp
{
std::string Run(int command, const std::string& book, HxHelpViewer& viewer)
{
    if (book.empty())
        return "The program has no help file.";
    const std::string cannotOpen = "The help file '" + book + "' cannot be opened: ";
    struct stat status
    {
    };
    if (::stat(book.c_str(), &status) != 0)
        return cannotOpen + std::strerror(errno) + ".";
    if (S_ISDIR(status.st_mode))
        return cannotOpen + std::strerror(EISDIR) + ".";
    const int file = ::open(book.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return cannotOpen + std::strerror(errno) + ".";
    ::close(file);
    return command == Index ? viewer.DisplayIndex(book) : viewer.DisplayContents(book);
}
} // namespace HxHelp
