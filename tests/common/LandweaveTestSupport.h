#pragma once

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxLiveThreads.h"
#include "LandweaveLib/HxMessageBox.h"

#include <boost/filesystem/path.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace LandweaveTest
{

/// Whether this build runs under the address or thread sanitizers, which watch every allocation.
#if defined(LANDWEAVE_SANITIZE) || defined(LANDWEAVE_SANITIZE_THREAD)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif

/// A bound on the time of work that allocates much (a parser that takes a reader per entity): `plain`
/// in a plain build, ten times that under the sanitizers, where each allocation costs many times as
/// much and more still on a machine that runs many tests at once.
constexpr std::chrono::seconds TimeBound(std::chrono::seconds plain)
{
    return kUnderSanitizers ? 10 * plain : plain;
}

/// A fresh folder under the system's temporary folder, removed with everything in it at the end
/// of the test.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const boost::filesystem::path& Path() const { return m_Path; }
    /// The folder joined with `name`, as a string.
    std::string File(const std::string& name) const;

private:
    boost::filesystem::path m_Path;
};

/// Writes `content` to `path` as it stands (binary), creating missing folders.
void WriteTextFile(const std::string& path, const std::string& content);
/// The whole content of `path`; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

/// A file as a check that a folder was left as it was sees it: its contents and its modification
/// time, in nanoseconds since the epoch.
struct FileSnapshot
{
    std::string contents;
    std::int64_t modified = 0;

    bool operator==(const FileSnapshot& other) const
    {
        return contents == other.contents && modified == other.modified;
    }
};
std::ostream& operator<<(std::ostream& out, const FileSnapshot& file);

/// The entries of `folder` by name, hidden ones included (a folder among them with no contents);
/// none for a folder that is not there.
std::map<std::string, FileSnapshot> SnapshotFolder(const boost::filesystem::path& folder);

/// Copies the file `from` to `to`, replacing it only when `replace`; throws when it cannot. Unlike
/// Boost's copy_file of Debian 12, which refuses with "Invalid cross-device link", it copies between
/// file systems, as from the build tree into a temporary folder on tmpfs.
void CopyFile(const boost::filesystem::path& from, const boost::filesystem::path& to, bool replace = false);
/// Copies the folder `from` with everything in it to `to`, which must not hold what it copies.
void CopyFolder(const boost::filesystem::path& from, const boost::filesystem::path& to);

/// Sets the modification time of `path` `age` before the present one, so that a check of the time
/// tells a file that was written again from one that was not.
void AgeFile(const boost::filesystem::path& path, std::chrono::seconds age);

/// While it lives, the threads that `threads` counts linger on their way out
/// (`HxLiveThreads::SetLinger`), so that a pool that goes without joining them leaves them counted.
class LingeringThreads
{
public:
    explicit LingeringThreads(LandweaveLib::Thread::HxLiveThreads& threads,
                              std::chrono::milliseconds linger = std::chrono::milliseconds(100))
        : m_Threads(threads)
    {
        m_Threads.SetLinger(linger);
    }
    ~LingeringThreads() { m_Threads.SetLinger(std::chrono::milliseconds(0)); }
    LingeringThreads(const LingeringThreads&) = delete;
    LingeringThreads& operator=(const LingeringThreads&) = delete;

private:
    LandweaveLib::Thread::HxLiveThreads& m_Threads;
};

/// Whether a process holds a lock on `file`.
bool IsLocked(const std::string& file);

/// Waits until the lock file `lockFile` names the process `pid` as its holder (a run has claimed its
/// work folder), while `running` answers true, for at most a minute; answers whether it does.
bool WaitForLockHolder(const std::string& lockFile, long pid, const std::function<bool()>& running);

/// The most memory the test program has held so far, in KiB: its peak resident set.
long PeakResidentKiB();

/// Collects the debugger-output lines written while it lives.
class DebugOutputCapture
{
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    std::vector<std::string> Lines() const;

private:
    LandweaveLib::HxDebugOutputSink m_Previous;
    struct State;
    // Shared with the installed sink: a line written on another thread may still be going in
    // after the capture has ended.
    std::shared_ptr<State> m_State;
};

/// A message-box handler that records every box and answers from a script: each box takes the next
/// scripted answer, and with the script used up it answers like the headless handler. Installed
/// while it lives.
class ScriptedMessageBoxes : public LandweaveLib::UI::HxMessageBoxHandler
{
public:
    struct Box
    {
        std::string text;
        std::string caption;
        unsigned style;
    };

    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;

    void Answer(int button) { m_Answers.push_back(button); }
    /// The next folder prompt chooses `folder`; without one it is cancelled.
    void ChooseFolder(const std::string& folder) { m_Folders.push_back(folder); }
    void SetInteractive(bool interactive) { m_Interactive = interactive; }
    /// The next file prompt chooses `fileName` with filter `filterIndex`; without one it is cancelled.
    void ChooseFile(const std::string& fileName, int filterIndex = 1) { m_Files.push_back({fileName, filterIndex}); }
    /// The next file prompt is cancelled, also when choices are scripted after it.
    void CancelFile() { m_Files.push_back({std::string(), 0}); }
    /// The next colour prompt chooses `colour`; without one it is cancelled.
    void ChooseColour(uint32_t colour) { m_Colours.push_back(colour); }

    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) override;
    bool BrowseForFolder(const std::string& title, std::string& folder) override;
    bool PromptForFile(const LandweaveLib::UI::HxFilePrompt& prompt, std::string& fileName,
                       int& filterIndex) override;
    bool PromptForColour(uint32_t& colour) override;
    bool IsInteractive() const override { return m_Interactive; }

    std::vector<Box> boxes;
    std::vector<std::string> folderPrompts;
    std::vector<LandweaveLib::UI::HxFilePrompt> filePrompts;
    /// The colours the colour prompts started with.
    std::vector<uint32_t> colourPrompts;

private:
    LandweaveLib::UI::HxMessageBoxHandler* m_Previous;
    std::deque<int> m_Answers;
    std::deque<std::string> m_Folders;
    std::deque<std::pair<std::string, int>> m_Files;
    std::deque<uint32_t> m_Colours;
    bool m_Interactive = true;
};

} // namespace LandweaveTest

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

namespace LandweaveTest
{

/// Starts the XML library once for the whole test program.
void EnsureXmlPlatform();

/// A new DOM document with one root element, for tests of XML reading and writing.
class XmlDocument
{
public:
    /// `uri` becomes the document URI when not empty.
    explicit XmlDocument(const std::string& rootName = "root", const std::string& uri = "");
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    xercesc::DOMDocument* Doc() const { return m_Doc; }
    xercesc::DOMElement* Root() const { return m_Doc->getDocumentElement(); }
    /// Appends a child element with an optional text node and returns it.
    xercesc::DOMElement* AddChild(xercesc::DOMElement* parent, const std::string& name,
                                  const std::string* text = nullptr);
    xercesc::DOMElement* AddChild(xercesc::DOMElement* parent, const std::string& name, const std::string& text)
    {
        return AddChild(parent, name, &text);
    }
    /// The text of the element's first child; empty when it has none.
    static std::string Text(const xercesc::DOMElement* element);
    /// The document serialised without declaration or pretty printing.
    std::string Serialise() const;

private:
    xercesc::DOMDocument* m_Doc;
};

} // namespace LandweaveTest
