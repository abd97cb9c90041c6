/*
 * Sets up what the tests work in: scratch folders, whole-file reads and writes, folder snapshots,
 * lock probes, captured debug output, scripted dialog answers and small XML documents. The two
 * classes that replace a process-wide hook, the debug sink and the message-box handler, save the
 * previous one on construction and put it back on destruction, so nested instances must end in
 * reverse order. Each scripted dialog records its prompt first, then takes the front of a queue
 * that the test filled beforehand. Snapshots and the wait for a lock holder both read through
 * `ReadTextFile`, which answers an unreadable file with an empty string instead of an error.
 */
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace fs = boost::filesystem;

namespace LandweaveTest
{

TempDir::TempDir()
{
    // Each % becomes a random hexadecimal digit, so test programs running at the same time get
    // folders of their own.
    m_Path = fs::temp_directory_path() / fs::unique_path("landweave-test-%%%%-%%%%-%%%%");
    fs::create_directories(m_Path);
}

TempDir::~TempDir()
{
    // The overload with an error code does not throw for a folder that cannot be removed, which in
    // a destructor would end the program.
    boost::system::error_code ec;
    fs::remove_all(m_Path, ec);
}

std::string TempDir::File(const std::string& name) const
{
    return (m_Path / name).string();
}

void WriteTextFile(const std::string& path, const std::string& content)
{
    fs::path p(path);
    // A bare name such as "a.txt" has no parent, and there is then no folder to create.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // For an empty or unopened file this inserts nothing and only sets a fail flag on `text`, so
    // the result is an empty string.
    text << in.rdbuf();
    return text.str();
}

std::ostream& operator<<(std::ostream& out, const FileSnapshot& file)
{
    return out << '"' << file.contents << "\" modified at " << file.modified << " ns";
}

std::map<std::string, FileSnapshot> SnapshotFolder(const fs::path& folder)
{
    std::map<std::string, FileSnapshot> files;
    std::error_code error;
    // With the error code a missing folder ends the loop before its first pass, and a failing step
    // ends it with the entries gathered so far.
    for (std::filesystem::directory_iterator it(folder.string(), error), end; !error && it != end;
         it.increment(error))
    {
        // The entry is made before its kind is known, so folders and other non-files are listed
        // too, with empty contents.
        FileSnapshot& file = files[it->path().filename().string()];
        if (it->is_regular_file())
            file.contents = ReadTextFile(it->path().string());
        struct stat status = {};
        // Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005. Where `stat` fails,
        // as for a dangling link, the time stays 0.
        if (::stat(it->path().c_str(), &status) == 0)
            file.modified = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    }
    return files;
}

void CopyFile(const fs::path& from, const fs::path& to, bool replace)
{
    std::filesystem::copy_file(from.string(), to.string(),
                               replace ? std::filesystem::copy_options::overwrite_existing
                                       : std::filesystem::copy_options::none);
}

void CopyFolder(const fs::path& from, const fs::path& to)
{
    std::filesystem::copy(from.string(), to.string(), std::filesystem::copy_options::recursive);
}

void AgeFile(const fs::path& path, std::chrono::seconds age)
{
    const std::filesystem::path file(path.string());
    // Counts back from the file's own stored time, not from the clock, so two calls with 10 s age
    // it by 20 s.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - age);
}

long PeakResidentKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in KiB. The peak never falls, so it includes whatever earlier tests in the
    // same process needed.
    return usage.ru_maxrss;
}

struct DebugOutputCapture::State
{
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

DebugOutputCapture::DebugOutputCapture() : m_State(std::make_shared<State>())
{
    // The sink captures this pointer and not `this`, so the state stays alive for as long as any
    // copy of the sink does.
    std::shared_ptr<State> state = m_State;
    m_Previous = LandweaveLib::SetDebugOutputSink([state](const std::string& line) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->lines.push_back(line);
    });
}

DebugOutputCapture::~DebugOutputCapture()
{
    LandweaveLib::SetDebugOutputSink(m_Previous);
}

std::vector<std::string> DebugOutputCapture::Lines() const
{
    // The returned copy is made while the lock is still held, so a line arriving from another
    // thread cannot disturb it.
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->lines;
}

ScriptedMessageBoxes::ScriptedMessageBoxes() : m_Previous(LandweaveLib::UI::SetMessageBoxHandler(this)) {}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    LandweaveLib::UI::SetMessageBoxHandler(m_Previous);
}

int ScriptedMessageBoxes::ShowMessageBox(const std::string& text, const std::string& caption, unsigned style)
{
    boxes.push_back({text, caption, style});
    if (m_Answers.empty())
        return LandweaveLib::UI::HxHeadlessMessageBoxHandler::DefaultAnswer(style);
    int answer = m_Answers.front();
    m_Answers.pop_front();
    return answer;
}

bool ScriptedMessageBoxes::BrowseForFolder(const std::string& title, std::string& folder)
{
    folderPrompts.push_back(title);
    if (m_Folders.empty())
        return false;
    folder = m_Folders.front();
    m_Folders.pop_front();
    return true;
}

bool IsLocked(const std::string& file)
{
    // O_NONBLOCK keeps the open from hanging on a pipe, and O_NOFOLLOW refuses a symbolic link. A
    // file that cannot be opened counts as not locked.
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct flock whole = {};
    // Asking about a write lock finds read locks as well, since it conflicts with both. The zeroed
    // start and length cover the whole file, and the zeroed pid is what the OFD commands require.
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // The kernel sets the type to F_UNLCK when nothing conflicts. An OFD query belongs to the
    // descriptor just opened, so it also sees fcntl locks held by this very process, which a plain
    // F_GETLK would pass over.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

bool WaitForLockHolder(const std::string& lockFile, long pid, const std::function<bool()>& running)
{
    // The space ends the number, so that waiting for 12 is not satisfied by a file starting with
    // "123 ".
    const std::string line = std::to_string(pid) + " ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (ReadTextFile(lockFile).rfind(line, 0) != 0)
    {
        // Checked only after a read that did not match, so a file that already names the process
        // succeeds even if that process has since ended.
        if (std::chrono::steady_clock::now() > deadline || !running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ScriptedMessageBoxes::PromptForColour(uint32_t& colour)
{
    // Records the colour passed in, before a scripted choice overwrites it; a cancelled prompt
    // leaves it unchanged.
    colourPrompts.push_back(colour);
    if (m_Colours.empty())
        return false;
    colour = m_Colours.front();
    m_Colours.pop_front();
    return true;
}

bool ScriptedMessageBoxes::PromptForFile(const LandweaveLib::UI::HxFilePrompt& prompt, std::string& fileName,
                                         int& filterIndex)
{
    filePrompts.push_back(prompt);
    if (m_Files.empty())
        return false;
    // A copy, because `pop_front` destroys the element.
    const std::pair<std::string, int> choice = m_Files.front();
    m_Files.pop_front();
    // Filter index 0 is the mark `CancelFile` queues. It uses up one entry, so a choice scripted
    // after it goes to the next prompt.
    if (choice.second == 0)
        return false;
    fileName = choice.first;
    filterIndex = choice.second;
    return true;
}

} // namespace LandweaveTest

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>

using namespace xercesc;
using LandweaveLib::XML::HxXMLString;

namespace LandweaveTest
{

void EnsureXmlPlatform()
{
    // A function-local static is initialised once even when several threads arrive together.
    static const bool started = [] {
        XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)started;
}

XmlDocument::XmlDocument(const std::string& rootName, const std::string& uri)
{
    EnsureXmlPlatform();
    // "LS" asks for an implementation with load and save support, which `Serialise` needs for its
    // writer.
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(HxXMLString("LS").GetUnicodeForm());
    m_Doc = impl->createDocument(nullptr, HxXMLString(rootName).GetUnicodeForm(), nullptr);
    if (!uri.empty())
        m_Doc->setDocumentURI(HxXMLString(uri).GetUnicodeForm());
}

XmlDocument::~XmlDocument()
{
    // Frees the nodes along with the document, so pointers from `Root` and `AddChild` end here.
    m_Doc->release();
}

DOMElement* XmlDocument::AddChild(DOMElement* parent, const std::string& name, const std::string* text)
{
    DOMElement* child = m_Doc->createElement(HxXMLString(name).GetUnicodeForm());
    // A null `text` leaves the element without children, while an empty string still adds a text
    // node.
    if (text != nullptr)
        child->appendChild(m_Doc->createTextNode(HxXMLString(*text).GetUnicodeForm()));
    parent->appendChild(child);
    return child;
}

std::string XmlDocument::Text(const DOMElement* element)
{
    if (element == nullptr || element->getFirstChild() == nullptr)
        return std::string();
    return HxLocalString(element->getFirstChild()->getNodeValue()).GetLocalFormAsStlString();
}

std::string XmlDocument::Serialise() const
{
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(HxXMLString("LS").GetUnicodeForm());
    DOMLSSerializer* writer = impl->createLSSerializer();
    writer->getDomConfig()->setParameter(XMLUni::fgDOMXMLDeclaration, false);
    MemBufFormatTarget target;
    DOMLSOutput* output = impl->createLSOutput();
    output->setByteStream(&target);
    output->setEncoding(HxXMLString("UTF-8").GetUnicodeForm());
    // Writing the root element instead of the document leaves out anything that stands beside the
    // root, such as a comment before it.
    writer->write(m_Doc->getDocumentElement(), output);
    std::string text(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    // Objects from the createLS calls belong to the caller and must be released; `text` already
    // holds its own copy of the bytes.
    output->release();
    writer->release();
    return text;
}

} // namespace LandweaveTest
