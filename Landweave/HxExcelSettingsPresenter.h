#pragma once

#include "LandweaveSDK/HxLogTextOutput.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <set>
#include <string>
#include <vector>

class HxModelController;

/// The choices of the workbook output's settings dialog without the window: the grid's rows of
/// blocks and sheet names, the write moments, the checks of the sheet names with their messages and
/// storing into the settings the caller keeps. Window thread only.
///
/// A sheet name the checks accept never fails in the workbook: names are compared without regard
/// to case, as the workbook compares them, and may equal neither the information sheet's name nor
/// an overflow name (S_1, S_2, ...) of another block's sheet S.
class HxExcelSettingsPresenter
{
public:
    enum Action : int
    {
        WritingOff = 0,
        StartWriting = 1,
        SaveSettings = 2,
        StopAndShow = 4
    };

    /// The longest sheet name kept: the workbook takes 31 characters, and an overflow sheet adds
    /// "_" and its number.
    static constexpr std::size_t MaxSheetNameLength = 28;

    struct Row
    {
        /// The block's own name.
        std::string block;
        /// The name as the grid shows it: '_' as blanks.
        std::string shown;
        /// The sheet the settings give the block; empty when it is not written.
        std::string sheet;
    };

    /// `settings` must outlive the presenter; `writing` tells whether writing is on; `blocks` are
    /// the names of the model's blocks with text output, in the model's order.
    HxExcelSettingsPresenter(HxLogTextOutputBase::HxSettings& settings, bool writing,
                             const std::vector<std::string>& blocks);

    /// The names of the elementary blocks of `controller` that have text output, in tree order.
    static std::vector<std::string> BlocksWithTextOutput(const HxModelController& controller);

    int GetAction() const { return m_Action; }
    bool IsWriting() const { return m_Writing; }
    /// "&Save settings" while writing, else "&Start writing".
    std::string GetDefaultButtonLabel() const;
    bool IsOpenWorkbookEnabled() const { return m_Writing; }
    /// Sheet names change only while not writing.
    bool AreSheetsEditable() const { return !m_Writing; }
    const std::vector<Row>& GetRows() const { return m_Rows; }

    const std::set<boost::posix_time::ptime>& GetMoments() const { return m_Moments; }
    /// The list's lines: each moment's time text, in order.
    std::vector<std::string> GetMomentLines() const;
    void AddMoments(const std::vector<boost::posix_time::ptime>& moments);
    /// Removes the moments at these list positions.
    void DeleteMoments(const std::vector<int>& positions);
    /// The moments of the settings as the dialog opened.
    void ResetMoments();

    /// "&Open Excel workbook": asks first; true (and the action 4) when the dialog ends.
    bool PressOpenWorkbook();
    /// The default button with the grid's sheet names, one per row: checks them and, when the dialog
    /// ends with a writing action, stores. Names cut to their first 28 characters are written back
    /// into `sheets`. True when the dialog ends.
    bool PressOk(std::vector<std::string>& sheets);

private:
    bool Check(std::vector<std::string>& sheets);
    void Store(const std::vector<std::string>& sheets);

    HxLogTextOutputBase::HxSettings& m_Settings;
    bool m_Writing;
    int m_Action;
    std::vector<Row> m_Rows;
    std::set<boost::posix_time::ptime> m_Moments;
};
