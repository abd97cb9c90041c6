#pragma once

#include <memory>
#include <string>

class wxWindow;

/// Shows the program's help book. The desktop shows it through the toolkit's HTML help; tests put
/// in a recorder. Window thread only.
class HxHelpViewer
{
public:
    virtual ~HxHelpViewer();
    /// Opens `book` at its contents; answers why it could not (the book is not a help book), empty
    /// when it is shown.
    [[nodiscard]] virtual std::string DisplayContents(const std::string& book) = 0;
    /// Opens `book` at its index; answers as `DisplayContents`.
    [[nodiscard]] virtual std::string DisplayIndex(const std::string& book) = 0;
};

/// The toolkit's HTML help controller over help books (.htb), its window opening centred over
/// `over` (the program's frame, which outlives the viewer; none: where the window manager puts it).
std::unique_ptr<HxHelpViewer> MakeHtmlHelpViewer(wxWindow* over);

namespace HxHelp
{
/// The help commands of the frame.
enum Command : int
{
    Index = 57666,
    ContextHelp = 57669,
    Help = 57670,
    DefaultHelp = 57671
};

/// Runs help command `command` on the help book `book`: the index command opens the index, the
/// others the contents; context-sensitive topics are not part of the program, so context help opens
/// the book as help does. Answers the message for the user when the book is missing or cannot be
/// read, naming the file and the reason; empty when the book is shown.
[[nodiscard]] std::string Run(int command, const std::string& book, HxHelpViewer& viewer);
} // namespace HxHelp
