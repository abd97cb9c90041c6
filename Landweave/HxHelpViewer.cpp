#include "HxHelpViewer.h"

#include <boost/filesystem/operations.hpp>

#include <wx/filename.h>
#include <wx/html/helpctrl.h>

HxHelpViewer::~HxHelpViewer() = default;

namespace
{
class HtmlHelpViewer : public HxHelpViewer
{
public:
    void DisplayContents(const std::string& book) override
    {
        if (Load(book))
            m_Controller->DisplayContents();
    }

    void DisplayIndex(const std::string& book) override
    {
        if (Load(book))
            m_Controller->DisplayIndex();
    }

private:
    // One controller per book; the book may change between calls when the program folder does.
    bool Load(const std::string& book)
    {
        if (m_Controller && m_Book == book)
            return true;
        m_Controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
        m_Book = book;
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
bool Run(int command, const std::string& book, HxHelpViewer& viewer)
{
    boost::system::error_code error;
    if (book.empty() || !boost::filesystem::is_regular_file(book, error))
        return false;
    if (command == Index)
        viewer.DisplayIndex(book);
    else
        viewer.DisplayContents(book);
    return true;
}
} // namespace HxHelp
