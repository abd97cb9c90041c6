/*
 * Keeps the one replaceable handler through which the process shows message boxes, with a fallback
 * that needs no user: it prints to stderr and declines. An atomic pointer holds the chosen
 * handler; null stands for the fallback, so GetMessageBoxHandler can return a reference at any
 * time.
 */
#include "LandweaveLib/HxMessageBox.h"

#include <atomic>
#include <cstdio>

namespace LandweaveLib::UI
{

HxMessageBoxHandler::~HxMessageBoxHandler() = default;

// The mask drops flags such as the icon, so MB_YESNO with an icon still gives IDNO. Abort rather
// than Retry lets a caller that repeats on Retry come to an end.
int HxHeadlessMessageBoxHandler::DefaultAnswer(unsigned style)
{
    switch (style & MB_TYPEMASK)
    {
    case MB_OK: return IDOK;
    case MB_OKCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDCANCEL;
    }
}

int HxHeadlessMessageBoxHandler::ShowMessageBox(const std::string& text, const std::string& caption,
                                                unsigned style)
{
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultAnswer(style);
}

// False stands for a cancelled prompt; `folder` keeps the caller's value.
bool HxHeadlessMessageBoxHandler::BrowseForFolder(const std::string& title, std::string& /*folder*/)
{
    std::fprintf(stderr, "%s: no folder chosen (nobody to ask)\n", title.c_str());
    return false;
}

bool HxHeadlessMessageBoxHandler::PromptForFile(const HxFilePrompt& prompt, std::string& /*fileName*/,
                                                int& /*filterIndex*/)
{
    std::fprintf(stderr, "%s: no file chosen (nobody to ask)\n", prompt.title.c_str());
    return false;
}

bool HxHeadlessMessageBoxHandler::PromptForColour(uint32_t& /*colour*/)
{
    std::fprintf(stderr, "no colour chosen (nobody to ask)\n");
    return false;
}

bool HxHeadlessMessageBoxHandler::IsInteractive() const
{
    return false;
}

namespace
{
HxHeadlessMessageBoxHandler g_HeadlessHandler;
std::atomic<HxMessageBoxHandler*> g_Handler{nullptr};
} // namespace

// Only the pointer is kept, so the handler must outlive its use, including calls that other
// threads began before the exchange. The result is never null and can be passed back to restore
// the earlier handler.
HxMessageBoxHandler* SetMessageBoxHandler(HxMessageBoxHandler* handler)
{
    HxMessageBoxHandler* previous = g_Handler.exchange(handler);
    return previous != nullptr ? previous : &g_HeadlessHandler;
}

HxMessageBoxHandler& GetMessageBoxHandler()
{
    HxMessageBoxHandler* handler = g_Handler.load();
    return handler != nullptr ? *handler : g_HeadlessHandler;
}

namespace
{
// Built on first use, so static initializers elsewhere can already set the name.
std::string& ApplicationNameStore()
{
    static std::string name;
    return name;
}
} // namespace

void SetApplicationName(const std::string& name)
{
    ApplicationNameStore() = name;
}

const std::string& GetApplicationName()
{
    return ApplicationNameStore();
}

std::string CaptionOrApplicationName(const std::string& caption)
{
    return caption.empty() ? GetApplicationName() : caption;
}

// The caption is passed on as given, even when empty; the fallback then prints the text alone.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style)
{
    return GetMessageBoxHandler().ShowMessageBox(text, caption, style);
}

} // namespace LandweaveLib::UI
