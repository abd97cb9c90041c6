#pragma once

// What the window toolkit writes to its log while a test runs: its warnings and critical messages
// go on to the usual output and are kept, so that a test can say that a window drew without any.

#include <glib.h>

#include <mutex>
#include <string>
#include <vector>

namespace LandweaveDialogTest
{

/// Keeps the toolkit's warnings from its construction on. The log's writer is installed once per
/// process (the library allows no more) and stays; only the instance that lives collects.
class ToolkitWarnings
{
public:
    ToolkitWarnings()
    {
        static std::once_flag installed;
        std::call_once(installed, [] { g_log_set_writer_func(&Write, nullptr, nullptr); });
        std::lock_guard<std::mutex> lock(Mutex());
        Current() = this;
    }
    ~ToolkitWarnings()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Current() = nullptr;
    }
    ToolkitWarnings(const ToolkitWarnings&) = delete;
    ToolkitWarnings& operator=(const ToolkitWarnings&) = delete;

    /// The messages so far, one a line.
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return m_Messages;
    }

private:
    static GLogWriterOutput Write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
    {
        if ((level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) != 0)
        {
            std::string text;
            for (gsize i = 0; i < count; ++i)
                if (std::string(fields[i].key) == "MESSAGE" && fields[i].value != nullptr)
                    text = fields[i].length < 0 ? std::string(static_cast<const char*>(fields[i].value))
                                                : std::string(static_cast<const char*>(fields[i].value),
                                                              static_cast<std::size_t>(fields[i].length));
            std::lock_guard<std::mutex> lock(Mutex());
            if (Current() != nullptr)
                Current()->m_Messages.push_back(text);
        }
        return g_log_writer_default(level, fields, count, data);
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static ToolkitWarnings*& Current()
    {
        static ToolkitWarnings* current = nullptr;
        return current;
    }

    std::vector<std::string> m_Messages;
};

} // namespace LandweaveDialogTest
