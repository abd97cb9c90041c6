#include "HxHelpViewer.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/log.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HxHelpViewer::~HxHelpViewer() = default;

namespace
{
class HtmlHelpViewer : public HxHelpViewer
{
public:
    HtmlHelpViewer()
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
        m_Controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
        m_Book = book;
        // The toolkit would tell of a broken book itself; the caller tells once, naming the file.
        wxLogNull quiet;
        if (!m_Controller->AddBook(wxFileName(wxString::FromUTF8(book))))
        {
            m_Controller.reset();
            m_Book.clear();
            return false;
        }
        return true;
    }

    std::unique_ptr<wxHtmlHelpController> m_Controller;
    std::string m_Book;
};
} // namespace

std::unique_ptr<HxHelpViewer> MakeHtmlHelpViewer()
{
    return std::make_unique<HtmlHelpViewer>();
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
