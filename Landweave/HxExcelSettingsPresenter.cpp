/*
 * Works on copies: the constructor builds the rows and the sorted set of moments from the
 * settings, edits change the set, and the settings are written by Store alone. PressOk runs Check
 * and then Store; Check asks or informs through message boxes, may switch the action to WritingOff
 * and may shorten the sheet names. After a press that returned true, m_Action tells what the
 * dialog ended with. While writing is on, the sheet names are neither checked nor stored.
 */
#include "HxExcelSettingsPresenter.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cctype>

namespace UI = LandweaveLib::UI;

namespace
{
bool AllowsWritingOff(const std::string& text, unsigned icon)
{
    return UI::ShowMessageBox(text, std::string(), UI::MB_OKCANCEL | icon) == UI::IDOK;
}

void Inform(const std::string& text, unsigned icon)
{
    UI::ShowMessageBox(text, std::string(), UI::MB_OK | icon);
}

std::string Lower(const std::string& text)
{
    std::string lower(text);
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

/// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls at
        // the first byte of character count + 1, so with a count of 28 the text ends before the
        // 29th character and none is split.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count)
            return text.substr(0, i);
    }
    return text;
}

/// Whether `name` is an overflow sheet's name of the sheet `base`: `base`, '_' and a number from 1.
bool IsOverflowOf(const std::string& name, const std::string& base)
{
    // The size must leave room for '_' and one digit, which also keeps number from being empty
    // below. For the base 'flow', 'flow_1' and 'flow_12' match, while 'flow_', 'flow_0' and
    // 'flow_01' do not.
    if (name.size() < base.size() + 2 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '_')
        return false;
    const std::string number = name.substr(base.size() + 1);
    return number[0] != '0' &&
           std::all_of(number.begin(), number.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

/// Whether the non-empty names could not all be sheets of one workbook beside the information
/// sheet, without regard to case.
bool Collide(const std::vector<std::string>& names)
{
    std::vector<std::string> lower;
    for (const std::string& name : names)
    {
        if (!name.empty())
            lower.push_back(Lower(name));
    }
    const std::string info = Lower(HxLogTextOutputBase::m_sInfoBlockName);
    for (std::size_t i = 0; i < lower.size(); ++i)
    {
        if (lower[i] == info || IsOverflowOf(lower[i], info))
            return true;
        // The inner loop covers both orders of a pair, since the overflow test is one-sided:
        // 'flow_2' is an overflow name of 'flow' but not the other way round.
        for (std::size_t j = 0; j < lower.size(); ++j)
        {
            if (i != j && (lower[i] == lower[j] || IsOverflowOf(lower[i], lower[j])))
                return true;
        }
    }
    return false;
}
} // namespace

HxExcelSettingsPresenter::HxExcelSettingsPresenter(HxLogTextOutputBase::HxSettings& settings, bool writing,
                                                   const std::vector<std::string>& blocks)
    : m_Settings(settings), m_Writing(writing), m_Action(writing ? SaveSettings : StartWriting),
      m_Moments(settings.m_LogMoments.begin(), settings.m_LogMoments.end())
{
    for (const std::string& block : blocks)
    {
        Row row{block, block, std::string()};
        std::replace(row.shown.begin(), row.shown.end(), '_', ' ');
        for (const auto& logged : settings.m_ModelBlocks)
        {
            if (logged.first == block)
            {
                row.sheet = logged.second;
                break;
            }
        }
        m_Rows.push_back(row);
    }
}

std::vector<std::string> HxExcelSettingsPresenter::BlocksWithTextOutput(const HxModelController& controller)
{
    std::vector<std::string> blocks;
    for (const HxElementaryModelBlock* block : controller.GetElementaryModelBlocks())
    {
        if (block->HasTextOutput())
            blocks.push_back(block->GetXmlID());
    }
    return blocks;
}

std::string HxExcelSettingsPresenter::GetDefaultButtonLabel() const
{
    return m_Writing ? "&Save settings" : "&Start writing";
}

std::vector<std::string> HxExcelSettingsPresenter::GetMomentLines() const
{
    std::vector<std::string> lines;
    for (const boost::posix_time::ptime& moment : m_Moments)
        lines.push_back(boost::posix_time::to_simple_string(moment));
    return lines;
}

void HxExcelSettingsPresenter::AddMoments(const std::vector<boost::posix_time::ptime>& moments)
{
    for (const boost::posix_time::ptime& moment : moments)
    {
        // Special values such as not_a_date_time are no points in time to write at; duplicates
        // vanish in the set.
        if (!moment.is_special())
            m_Moments.insert(moment);
    }
}

void HxExcelSettingsPresenter::DeleteMoments(const std::vector<int>& positions)
{
    // Positions are turned into moments before anything is erased, because each erase shifts the
    // later ones. Deleting 0 and 1 directly would remove the first and the third moment.
    std::vector<boost::posix_time::ptime> doomed;
    for (int position : positions)
    {
        if (position >= 0 && position < static_cast<int>(m_Moments.size()))
            doomed.push_back(*std::next(m_Moments.begin(), position));
    }
    for (const boost::posix_time::ptime& moment : doomed)
        m_Moments.erase(moment);
}

void HxExcelSettingsPresenter::ResetMoments()
{
    m_Moments =
        std::set<boost::posix_time::ptime>(m_Settings.m_LogMoments.begin(), m_Settings.m_LogMoments.end());
}

bool HxExcelSettingsPresenter::PressOpenWorkbook()
{
    if (UI::ShowMessageBox("This will stop the application from writing to Excel", std::string(),
                           UI::MB_OKCANCEL | UI::MB_ICONINFORMATION) != UI::IDOK)
        return false;
    m_Action = StopAndShow;
    return true;
}

bool HxExcelSettingsPresenter::PressOk(std::vector<std::string>& sheets)
{
    // One name per row, so that Check can use the same index for names and rows.
    sheets.resize(m_Rows.size());
    const int action = m_Action;
    // Start from the normal action, since an earlier press may have left another; a refused press
    // puts the old value back.
    m_Action = m_Writing ? SaveSettings : StartWriting;
    if (!Check(sheets))
    {
        m_Action = action;
        return false;
    }
    // Turning writing off leaves the settings as they were, including the stored moments and sheet
    // names.
    if (m_Action != WritingOff)
        Store(sheets);
    return true;
}

bool HxExcelSettingsPresenter::Check(std::vector<std::string>& sheets)
{
    // Tested before the writing state, so an empty list is questioned whether or not writing is
    // on.
    if (m_Moments.empty())
    {
        if (!AllowsWritingOff("You have selected no write moments.\nWriting to Excel will be turned off.",
                              UI::MB_ICONINFORMATION))
            return false;
        m_Action = WritingOff;
        return true;
    }
    // The sheets cannot change while writing.
    if (m_Writing)
        return true;

    bool any = false;
    for (std::size_t i = 0; i < sheets.size(); ++i)
    {
        const std::string& sheet = sheets[i];
        if (sheet.empty())
            continue;
        any = true;
        const std::string invalid = "Sheet name for model block '" + m_Rows[i].shown + "' is not valid.\n";
        if (sheet.find_first_of(":\\/?*[]") != std::string::npos)
        {
            Inform(invalid + "Illegal characters are: : \\ / ? * [ and ]", UI::MB_ICONINFORMATION);
            return false;
        }
        // The workbook refuses these too; the characters' message would not explain it.
        if (sheet.front() == '\'' || sheet.back() == '\'')
        {
            Inform(invalid + "A sheet name cannot begin or end with an apostrophe.", UI::MB_ICONINFORMATION);
            return false;
        }
    }
    if (!any)
    {
        if (!AllowsWritingOff(
                "You have specified no model blocks to be written.\nWriting to Excel will be turned off.", 0))
            return false;
        m_Action = WritingOff;
        return true;
    }
    if (Collide(sheets))
    {
        Inform("Please enter a unique sheet name for each model block to write to Excel.", 0);
        return false;
    }

    std::vector<std::string> cut;
    bool shortened = false;
    for (const std::string& sheet : sheets)
    {
        cut.push_back(FirstCharacters(sheet, MaxSheetNameLength));
        shortened = shortened || cut.back() != sheet;
    }
    if (shortened)
    {
        const std::string length = std::to_string(MaxSheetNameLength);
        // Cutting can make names equal that differed before: two names of 30 characters that
        // differ in the last one pass the first test and share their first 28.
        if (Collide(cut))
        {
            Inform("Some sheet names are longer than " + length +
                       " characters.\nPlease adjust the sheet names.",
                   0);
            return false;
        }
        if (UI::ShowMessageBox(
                "Sheet names longer than " + length +
                    " characters have been shortened.\nPress OK to continue or Cancel to adjust "
                    "the sheet names manually.",
                std::string(), UI::MB_OKCANCEL) != UI::IDOK)
            return false;
    }
    // Written back after the user has agreed; a refusal leaves the caller's names uncut.
    sheets = cut;
    return true;
}

void HxExcelSettingsPresenter::Store(const std::vector<std::string>& sheets)
{
    m_Settings.m_LogMoments.assign(m_Moments.begin(), m_Moments.end());
    if (m_Writing)
        return;
    // The list is rebuilt from the rows, so a block with an empty name, or one that has no row,
    // drops out.
    m_Settings.m_ModelBlocks.clear();
    for (std::size_t i = 0; i < m_Rows.size() && i < sheets.size(); ++i)
    {
        if (!sheets[i].empty())
            m_Settings.m_ModelBlocks.emplace_back(m_Rows[i].block, sheets[i]);
    }
}
