// Writes the help book of the land-system user interface, "parcelia.htb" beside the program, at build
// time: a contents page over the main window's groups, a page per group listing its topics, and one
// topic per page with the page's help texts, in the order the page shows its help buttons; a page
// without buttons has a text of its own.
// The texts come from the help-string file that the pages' help buttons read, so the book and the
// buttons say the same. A page without any text makes no book.
//
//     parcelia-help-book HELP_STRINGS.xml BOOK.htb
//
// The book is the toolkit's HTML help book: a zip archive of a project file (.hhp), a contents file
// (.hhc), an index file (.hhk) and the pages. It is written beside the target and renamed over it.

#include "HxMainWindowPages.h"
#include "HxPageTable.h"

#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveMFCUISDK/HxHelpText.h"

#include <wx/init.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr const char* BookTitle = "Land-system model help";

/// `text` with the characters that HTML gives a meaning escaped; line breaks (the tips' own) flow.
std::string Html(const std::string& text)
{
    std::string html;
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\n':
            html += ' ';
            break;
        default:
            html += c;
        }
    }
    return html;
}

std::string Page(const std::string& title, const std::string& body)
{
    return "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=utf-8\">\n<title>" +
           Html(title) + "</title>\n</head>\n<body>\n<h2>" + Html(title) + "</h2>\n" + body +
           "</body>\n</html>\n";
}

/// One entry of a contents or index file.
std::string SitemapEntry(const std::string& name, const std::string& file)
{
    std::string entry =
        "<li><object type=\"text/sitemap\">\n<param name=\"Name\" value=\"" + Html(name) + "\">\n";
    if (!file.empty())
        entry += "<param name=\"Local\" value=\"" + file + "\">\n";
    return entry + "</object>\n";
}

struct Topic
{
    std::string caption;
    std::string file;
    std::string html;
};

struct Group
{
    std::string caption;
    /// The group's own page, which lists its topics: choosing the group in the contents shows it.
    std::string file;
    std::vector<Topic> topics;
};

/// The name of a group's page: its caption's words run together, then "Group.html".
std::string GroupFile(const std::string& caption)
{
    std::string name;
    bool wordStart = true;
    for (const char c : caption)
    {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0)
        {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name + "Group.html";
}

/// The groups of the main window with a topic for each of their pages, in the navigation's order.
/// A page without a text in `texts` makes no book: its name goes to `missing`.
std::vector<Group> Topics(const std::map<std::string, std::string>& texts, std::vector<std::string>& missing)
{
    using namespace Parcelia;
    std::vector<Group> groups;
    for (int group = 0; group < static_cast<int>(GetNavigationGroups().size()); ++group)
    {
        const std::string caption = GetNavigationGroups()[static_cast<std::size_t>(group)];
        Group entry{caption, GroupFile(caption), {}};
        for (int item = 0;; ++item)
        {
            const std::string key = MakeNavigationKey(group, item);
            const HxPageInfo* page = nullptr;
            for (const HxPageInfo& candidate : GetMainWindowPages())
                if (key == candidate.key)
                    page = &candidate;
            if (page == nullptr)
                break;
            std::string body;
            for (const std::string& id : GetPageTopicIds(page->name))
            {
                const auto text = texts.find(id);
                if (text != texts.end())
                    body += "<p>" + Html(text->second) + "</p>\n";
            }
            if (body.empty())
                missing.push_back(page->name);
            body +=
                "<p>Part of the group <a href=\"" + entry.file + "\">" + Html(entry.caption) + "</a>.</p>\n";
            entry.topics.push_back(
                {page->caption, std::string(page->name) + ".html", Page(page->caption, body)});
        }
        groups.push_back(std::move(entry));
    }
    return groups;
}

/// The book's files, name and content, the project file first.
std::vector<std::pair<std::string, std::string>> BookFiles(const std::vector<Group>& groups)
{
    std::string contentsPage = "<p>The pages of the land-system model's main window, by group.</p>\n";
    // The toolkit heads the contents with the book's title, which opens the default topic.
    std::string contents = "<html>\n<body>\n<ul>\n";
    std::vector<std::pair<std::string, std::string>> index;
    std::vector<std::pair<std::string, std::string>> pages;
    for (const Group& group : groups)
    {
        contentsPage += "<h3><a href=\"" + group.file + "\">" + Html(group.caption) + "</a></h3>\n<ul>\n";
        contents += SitemapEntry(group.caption, group.file) + "<ul>\n";
        std::string topics;
        for (const Topic& topic : group.topics)
        {
            topics += "<li><a href=\"" + topic.file + "\">" + Html(topic.caption) + "</a></li>\n";
            contents += SitemapEntry(topic.caption, topic.file);
            index.emplace_back(topic.caption, topic.file);
        }
        contentsPage += topics + "</ul>\n";
        contents += "</ul>\n";
        pages.emplace_back(group.file,
                           Page(group.caption, "<p>The pages of this group of the main window:</p>\n<ul>\n" +
                                                   topics + "</ul>\n<p>All groups: <a href=\"index.html\">" +
                                                   Html(BookTitle) + "</a>.</p>\n"));
        for (const Topic& topic : group.topics)
            pages.emplace_back(topic.file, topic.html);
    }
    contents += "</ul>\n</body>\n</html>\n";
    std::string indexFile = "<html>\n<body>\n<ul>\n";
    for (const auto& [name, file] : index)
        indexFile += SitemapEntry(name, file);
    indexFile += "</ul>\n</body>\n</html>\n";

    std::string project = std::string("[OPTIONS]\nCompiled file=parcelia.htb\nContents file=parcelia.hhc\n") +
                          "Index file=parcelia.hhk\nDefault topic=index.html\nTitle=" + BookTitle +
                          "\nCharset=UTF-8\n\n[FILES]\nindex.html\n";
    for (const auto& page : pages)
        project += page.first + "\n";

    std::vector<std::pair<std::string, std::string>> files = {
        {"parcelia.hhp", project},
        {"parcelia.hhc", contents},
        {"parcelia.hhk", indexFile},
        {"index.html", Page(BookTitle, contentsPage)},
    };
    files.insert(files.end(), pages.begin(), pages.end());
    return files;
}

[[nodiscard]] bool WriteBook(const std::string& book,
                             const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string temporary = book + ".new";
    {
        wxFFileOutputStream file(wxString::FromUTF8(temporary));
        if (!file.IsOk())
            return false;
        wxZipOutputStream zip(file);
        for (const auto& [name, content] : files)
        {
            if (!zip.PutNextEntry(wxString::FromUTF8(name)) || !zip.WriteAll(content.data(), content.size()))
                return false;
        }
        if (!zip.Close() || !file.Close())
            return false;
    }
    return std::rename(temporary.c_str(), book.c_str()) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s HELP_STRINGS.xml BOOK.htb\n", argv[0]);
        return 2;
    }
    const wxInitializer toolkit;
    if (!toolkit.IsOk())
    {
        std::fprintf(stderr, "The toolkit cannot start.\n");
        return 1;
    }
    std::string error;
    if (!LandweaveLib::IO::HxXmlFile::Initialize(error))
    {
        std::fprintf(stderr, "The XML parser cannot start: %s\n", error.c_str());
        return 1;
    }
    std::map<std::string, std::string> texts;
    LandweaveMFCUISDK::Controls::HxHelpText::LoadAllStrings(argv[1], texts);
    LandweaveLib::IO::HxXmlFile::Shutdown();
    if (texts.empty())
    {
        std::fprintf(stderr, "No help texts in '%s'.\n", argv[1]);
        return 1;
    }
    // Every page has its topic: a page without text is a fault of the help texts, not of the reader.
    std::vector<std::string> missing;
    const std::vector<Group> groups = Topics(texts, missing);
    for (const std::string& page : missing)
        std::fprintf(stderr, "The page '%s' has no help text in '%s'.\n", page.c_str(), argv[1]);
    if (!missing.empty())
        return 1;
    errno = 0;
    if (!WriteBook(argv[2], BookFiles(groups)))
    {
        std::fprintf(stderr, "Cannot write the help book '%s': %s\n", argv[2],
                     errno != 0 ? std::strerror(errno) : "the archive could not be written");
        std::remove((std::string(argv[2]) + ".new").c_str());
        return 1;
    }
    return 0;
}
