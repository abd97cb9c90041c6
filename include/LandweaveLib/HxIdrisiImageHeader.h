#pragma once

#include <string>
#include <vector>

namespace LandweaveLib::IO
{

/// The documentation file of an Idrisi raster image: every documented field with its default, one
/// accessor per field, and reading and writing of the text file. The image data is not touched.
///
/// The path's extension chooses the format in both directions: ".rdc" in any letter case the full
/// format of the current raster format (a file format line first, display minimum and maximum after
/// the maximum value, category lines "code NNNNNN : title"); any other extension the short format of
/// the older one (without those three lines, category lines "category NN : title").
///
/// Each line is a key of 12 characters, ": " and the value from column 14. Numbers are written and
/// read in the C locale whatever the environment says; doubles are written with 15 significant
/// digits.
class HxIdrisiImageHeader
{
public:
    /// The leading characters of a line that belong to its key: the padded key and the colon.
    static const int DESCRIPTOR_WIDTH = 13;

    HxIdrisiImageHeader();
    virtual ~HxIdrisiImageHeader();

    /// Reads the file line by line, each line giving the field of its position (keys are not
    /// compared). A line shorter than `DESCRIPTOR_WIDTH` gives the text "malformed input" and 0 for
    /// numbers; only the first 511 characters of a longer line count; CR, LF and CRLF all end a line.
    /// False when the file cannot be opened (after the retry box of `FileOpenWithRetry`), when the
    /// "legend cats" line or a category line is too short, or when the category count is larger
    /// than the file could hold; fields read before stay changed. A negative category count raises
    /// `std::invalid_argument`.
    [[nodiscard]] virtual bool ReadFile(const std::string& path);
    /// Replaces the file with the fields' text; the old file stays as it was when that fails (false).
    /// In the full format the display minimum and maximum are first set to the minimum and maximum
    /// value.
    [[nodiscard]] virtual bool WriteFile(const std::string& path);

    std::string FileFormat() const { return m_FileFormat; }
    void FileFormat(const std::string& value) { m_FileFormat = value; }
    std::string Title() const { return m_Title; }
    void Title(const std::string& value) { m_Title = value; }
    std::string DataType() const { return m_DataType; }
    void DataType(const std::string& value) { m_DataType = value; }
    std::string FileType() const { return m_FileType; }
    void FileType(const std::string& value) { m_FileType = value; }
    int Columns() const { return m_Columns; }
    void Columns(int value) { m_Columns = value; }
    int Rows() const { return m_Rows; }
    void Rows(int value) { m_Rows = value; }
    std::string RefSystem() const { return m_RefSystem; }
    std::string RefUnits() const { return m_RefUnits; }
    double UnitDistance() const { return m_UnitDistance; }
    double MinX() const { return m_MinX; }
    void MinX(double value) { m_MinX = value; }
    double MaxX() const { return m_MaxX; }
    void MaxX(double value) { m_MaxX = value; }
    double MinY() const { return m_MinY; }
    void MinY(double value) { m_MinY = value; }
    double MaxY() const { return m_MaxY; }
    void MaxY(double value) { m_MaxY = value; }
    std::string PositionError() const { return m_PositionError; }
    void PositionError(const std::string& value) { m_PositionError = value; }
    std::string Resolution() const { return m_Resolution; }
    void Resolution(const std::string& value) { m_Resolution = value; }
    /// The resolution as "%g" gives it in the C locale (six significant digits).
    void Resolution(double value);
    double MinValue() const { return m_MinValue; }
    void MinValue(double value) { m_MinValue = value; }
    double MaxValue() const { return m_MaxValue; }
    void MaxValue(double value) { m_MaxValue = value; }
    double DisplayMinValue() const { return m_DisplayMinValue; }
    void DisplayMinValue(double value) { m_DisplayMinValue = value; }
    double DisplayMaxValue() const { return m_DisplayMaxValue; }
    void DisplayMaxValue(double value) { m_DisplayMaxValue = value; }
    std::string ValueUnits() const { return m_ValueUnits; }
    void ValueUnits(const std::string& value) { m_ValueUnits = value; }
    std::string ValueError() const { return m_ValueError; }
    void ValueError(const std::string& value) { m_ValueError = value; }
    std::string FlagValue() const { return m_FlagValue; }
    void FlagValue(const std::string& value) { m_FlagValue = value; }
    std::string FlagDefinition() const { return m_FlagDefinition; }
    void FlagDefinition(const std::string& value) { m_FlagDefinition = value; }

    unsigned CategoryCount() const { return static_cast<unsigned>(m_CategoryTitles.size()); }
    /// Resizes the category list: new titles are empty, titles beyond `count` are dropped.
    void CategoryCount(unsigned count) { m_CategoryTitles.resize(count); }
    /// The title of category `index`; empty outside the list.
    std::string CategoryTitle(int index) const;
    /// Sets the title of category `index`; an index outside the list raises `std::invalid_argument`.
    void CategoryTitle(int index, const std::string& title);
    /// The first category whose title equals `title` exactly (case counts), or -1.
    int CategoryIndex(const std::string& title) const;

private:
    struct Field;
    static const Field kFields[];

    std::string m_FileFormat;
    std::string m_Title;
    std::string m_DataType;
    std::string m_FileType;
    int m_Columns;
    int m_Rows;
    std::string m_RefSystem;
    std::string m_RefUnits;
    double m_UnitDistance;
    double m_MinX;
    double m_MaxX;
    double m_MinY;
    double m_MaxY;
    std::string m_PositionError;
    std::string m_Resolution;
    double m_MinValue;
    double m_MaxValue;
    double m_DisplayMinValue;
    double m_DisplayMaxValue;
    std::string m_ValueUnits;
    std::string m_ValueError;
    std::string m_FlagValue;
    std::string m_FlagDefinition;
    std::vector<std::string> m_CategoryTitles;
};

} // namespace LandweaveLib::IO
