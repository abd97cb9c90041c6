#pragma once

#include "LandweaveLib/HxFileName.h"

#include <boost/optional.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace LandweaveLib::IO
{

/// A delimited text file, read record by record and extended by appended records.
///
/// A record is the list of the field texts of one line; the class knows nothing of columns or types.
/// There is no quoting or escaping: every separator character separates. Lines may end in LF, CRLF or
/// CR; appended lines end in LF. The object is closed, open for reading (after `Load`, `Reset` or
/// `GetRecordCount`) or open for appending (after `AppendRecord` that keeps the file open). An object
/// belongs to one thread; it is not copyable.
class HxCsvFile
{
public:
    using Record = boost::optional<std::vector<std::string>>;

    /// `separators`: when reading, each of its characters separates fields; when appending, the whole
    /// string goes between two fields.
    explicit HxCsvFile(bool hasHeader = false, std::string separators = ",");
    ~HxCsvFile();
    HxCsvFile(const HxCsvFile&) = delete;
    HxCsvFile& operator=(const HxCsvFile&) = delete;

    void SetFileName(const File::HxFileName& fileName) { m_FileName = fileName; }
    const File::HxFileName& GetFileName() const { return m_FileName; }
    /// Whether the first line is a header, which reading skips.
    void SetHasHeader(bool hasHeader) { m_HasHeader = hasHeader; }
    bool GetHasHeader() const { return m_HasHeader; }
    /// Whether read fields lose their leading and trailing white space.
    void SetTrimFields(bool trimFields) { m_TrimFields = trimFields; }
    bool GetTrimFields() const { return m_TrimFields; }

    /// Opens the file for reading and skips a UTF-8 byte-order mark at its start and the header;
    /// false when it cannot be opened or read (a folder). Files that may only be read load as well. A read error later on ends the data like
    /// the end of the file: no reading function throws.
    [[nodiscard]] bool Load();
    /// Reads the next line into the current record and answers it: no value at the end of the data or
    /// when the file is not open for reading. An empty line gives one empty field. The record stays
    /// valid until the next `ReadRecord`, `Reset` or destruction.
    const Record& ReadRecord();
    const Record& GetCurrentRecord() const { return m_CurrentRecord; }
    /// Opens the file again at its first record; false, as `Load`, when it cannot be opened.
    [[nodiscard]] bool Reset();
    /// The number of lines after the header, empty lines and a last line without line end included;
    /// 0 when the file cannot be opened. The file is left open at the end of the data: `Reset` before
    /// reading.
    unsigned int GetRecordCount();

    /// Appends `record` as one line: its fields with the separator string between them and a line end.
    /// The file is created when missing. With `keepOpen` the file stays open for further appends;
    /// otherwise it is closed. False when `record` holds no value or the line cannot be written.
    [[nodiscard]] bool AppendRecord(const Record& record, bool keepOpen);
    /// Closes the file; the current record stays.
    void Close();

private:
    enum class Mode
    {
        Closed,
        Reading,
        Appending
    };

    bool CanRead();
    /// Skips a UTF-8 byte-order mark at the start of the file.
    void SkipByteOrderMark();
    bool ReadLine(std::string& line);

    std::fstream m_Stream;
    Mode m_Mode = Mode::Closed;
    File::HxFileName m_FileName;
    bool m_HasHeader;
    bool m_TrimFields = false;
    std::string m_Separators;
    Record m_CurrentRecord;
};

} // namespace LandweaveLib::IO
