/*
 * Works out the texts, sizes and positions for the error, about and wait boxes from plain strings
 * and numbers, without touching a window. The error presenter splits the message into lines once,
 * when it is constructed, and builds its texts from them. The caller measures those lines, gets
 * the message size from MessageSize, and then passes the control sizes to Arrange for the full
 * layout.
 */
#include "LandweaveMFCUISDK/HxStandardDialogsPresenter.h"

#include <algorithm>

namespace LandweaveMFCUISDK
{
namespace
{
HxPixelRect At(int x, int y, HxDialogSize size)
{
    return {x, y, x + size.width, y + size.height};
}
} // namespace

HxErrorMessagePresenter::HxErrorMessagePresenter(const HxException& exception)
    : m_Exception(exception), m_Lines(MessageLines(exception.m_Message))
{
}

// Splits at LF, drops a CR before it and leaves out empty lines: "a\r\n\nb" gives "a" and "b". An
// empty message gives no lines.
std::vector<std::string> HxErrorMessagePresenter::MessageLines(const std::string& message)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= message.size())
    {
        std::size_t end = message.find('\n', at);
        if (end == std::string::npos)
            end = message.size();
        std::string line = message.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string HxErrorMessagePresenter::GetMessageText() const
{
    std::string text;
    for (std::size_t i = 0; i < m_Lines.size(); ++i)
    {
        if (i > 0)
            text += "\r\n";
        text += m_Lines[i];
    }
    return text;
}

std::string HxErrorMessagePresenter::GetDetailsText() const
{
    return "Error:\t" + m_Exception.m_SourceLibrary + " - " + std::to_string(m_Exception.m_Code) +
           "\r\nFile:\t" + m_Exception.m_SourceFile + "\r\nLine:\t" + std::to_string(m_Exception.m_Line) +
           "\r\nMessage:\r\n" + GetMessageText();
}

// Estimates the wrapped size. If WrapWidth were 400, a line of 950 by 16 would count as 950 / 400
// + 1 = 3 rows, so 400 by 48.
HxDialogSize HxErrorMessagePresenter::MessageSize(const std::vector<HxDialogSize>& lineExtents)
{
    HxDialogSize size;
    for (const HxDialogSize& line : lineExtents)
    {
        size.width = std::max(size.width, std::min(line.width, WrapWidth));
        size.height += line.height * (line.width / WrapWidth + 1);
        // Past the cap the sum only grows; stopping keeps it from overflowing.
        if (size.height >= MaximumMessageExtent)
            size.height = MaximumMessageExtent;
    }
    size.width = std::min(size.width, MaximumMessageExtent);
    return size;
}

const char* HxErrorMessagePresenter::ToggleLabel(bool detailsShown)
{
    return detailsShown ? "<< Less" : "More >>";
}

// Icon and message share a row, each centred in its height. With icon 32x32, message 300x48,
// details 360x150 and both buttons 80x24, content is max(354, 360) = 360 and the buttons start at
// 48 + 22 = 70. Hidden, the client is 382x105; shown, OK moves to 260 and the height becomes 295.
HxErrorMessagePresenter::Layout HxErrorMessagePresenter::Arrange(HxDialogSize icon, HxDialogSize message,
                                                                 HxDialogSize toggle, HxDialogSize details,
                                                                 HxDialogSize ok, bool detailsShown)
{
    Layout layout;
    const int row = std::max(icon.height, message.height);
    layout.icon = At(11, 11 + (row - icon.height) / 2, icon);
    layout.message = At(icon.width + 33, 11 + (row - message.height) / 2, message);
    const int content = std::max(icon.width + message.width + 22, details.width);
    const int buttonRow = row + 22;
    layout.toggle = At(content - toggle.width + 11, buttonRow, toggle);
    // The details box keeps its place while hidden; only the OK button moves.
    layout.details = At(11, buttonRow + toggle.height + 5, {content, details.height});
    if (detailsShown)
        layout.ok = At((content - ok.width) / 2 + 11, layout.details.bottom + 11, ok);
    else
        layout.ok = At((content - ok.width) / 2 + 11, buttonRow, ok);
    layout.client = {content + 22, layout.ok.top + ok.height + 11};
    return layout;
}

std::string HxAboutBoxPresenter::GetCaption() const
{
    return "About " + m_ApplicationName;
}

std::string HxAboutBoxPresenter::GetVersionLine() const
{
    return m_ApplicationName + " version " + m_Version;
}

// Without a header picture the width falls back to DefaultWidth. TextHeight is the room for
// everything besides the two pictures.
HxDialogSize HxAboutBoxPresenter::ClientSize(HxDialogSize header, int partnerHeight)
{
    const int width = header.width > 0 ? header.width : DefaultWidth;
    return {width, header.height + partnerHeight + TextHeight};
}

// Centres the dialog over the main window. At left 100 and width 800, a dialog 300 wide goes to
// 350; one 900 wide would start at 50, so it is held at the left edge, 100.
HxPixelPoint WaitDialogPosition(const HxPixelRect& main, HxDialogSize dialog)
{
    const int dx = (main.Width() - dialog.width) / 2;
    const int dy = (main.Height() - dialog.height) / 2;
    return {main.left + (dx < 1 ? 0 : dx), main.top + (dy < 1 ? 0 : dy)};
}

} // namespace LandweaveMFCUISDK
