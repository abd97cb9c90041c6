/*
 * Hands progress figures and message lines to whichever callbacks are installed, and does nothing
 * where none is. A progress object keeps a title, a step and a count; Reset starts a sequence,
 * Next advances it and Completed zeroes it, and all three end in Report. The static side forwards
 * to function objects shared by the whole process, and adds text rules for message sources and
 * warnings and an atomic action counter.
 */
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include "LandweaveLib/HxControlCharacters.h"

#include <atomic>
#include <cctype>

namespace LandweaveSDK
{

HxSimulationProgress::HxSimulationProgress() : m_Callback(nullptr), m_Step(0), m_Count(0) {}

HxSimulationProgress::~HxSimulationProgress() = default;

void HxSimulationProgress::Reset(const std::string& title, std::int32_t count, const std::string& detail)
{
    m_Title = title;
    m_Step = 0;
    m_Count = count;
    Report(detail);
}

void HxSimulationProgress::Next(const std::string& detail)
{
    // The step is not held to the count: after a Reset with count 2, a third call reports step 3
    // of 2.
    ++m_Step;
    Report(detail);
}

void HxSimulationProgress::Completed()
{
    // The title stays, so the closing report carries the last title with 0 of 0 and an empty
    // detail.
    m_Step = 0;
    m_Count = 0;
    Report(std::string());
}

void HxSimulationProgress::Report(const std::string& detail) const
{
    if (m_Callback != nullptr)
        m_Callback(m_Title, m_Step, m_Count, detail);
}

HxCallback::ProgressFunction HxCallback::m_ReportProgress;
HxCallback::MessageFunction HxCallback::m_ReportMessage;
std::function<void()> HxCallback::m_MessagesTold;

void HxCallback::ReportProgress(const std::string& text, std::int32_t step, std::int32_t count,
                                const std::string& detail)
{
    if (m_ReportProgress)
        m_ReportProgress(text, step, count, detail);
}

void HxCallback::ReportMessage(const std::string& source, const std::string& line)
{
    if (m_ReportMessage)
        m_ReportMessage(LandweaveLib::EscapeControlCharacters(source),
                        LandweaveLib::EscapeControlCharacters(line));
}

void HxCallback::MessagesTold()
{
    if (m_MessagesTold)
        m_MessagesTold();
}

bool HxCallback::IsWarning(const std::string& line)
{
    static const std::string word = "warning:";
    if (line.size() < word.size())
        return false;
    for (std::size_t start = 0; start + word.size() <= line.size(); ++start)
    {
        std::size_t i = 0;
        // Only the line is lowered, so the word itself must be in lower case. The cast matters
        // because std::tolower is undefined for negative char values.
        while (i < word.size() && std::tolower(static_cast<unsigned char>(line[start + i])) == word[i])
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

namespace
{
const char* const KeptRunMark = " (last run)";

std::atomic<std::uint64_t> g_Action{0};
} // namespace

std::string HxCallback::KeptRunSource(const std::string& program)
{
    return program + KeptRunMark;
}

bool HxCallback::IsKeptRunSource(const std::string& source)
{
    const std::string mark = KeptRunMark;
    // The strict comparison rejects a source that is nothing but the mark, so ProgramOfSource
    // cannot cut a marked source down to an empty name.
    return source.size() > mark.size() && source.compare(source.size() - mark.size(), mark.size(), mark) == 0;
}

std::string HxCallback::ProgramOfSource(const std::string& source)
{
    if (!IsKeptRunSource(source))
        return source;
    return source.substr(0, source.size() - std::char_traits<char>::length(KeptRunMark));
}

void HxCallback::BeginAction()
{
    // The release half pairs with the acquire load in CurrentAction: a thread that sees the new
    // number also sees what was written before it.
    g_Action.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t HxCallback::CurrentAction()
{
    return g_Action.load(std::memory_order_acquire);
}

} // namespace LandweaveSDK
