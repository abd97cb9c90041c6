#pragma once

#include <boost/filesystem/path.hpp>
#include <shapefil.h>

#include <memory>
#include <string>
#include <vector>

namespace LandweaveLib::IO
{

/// The character set of a table's texts as a converter knows it: the one named by the ".cpg" file
/// beside it (UTF-8, ISO-8859-n, a code page by number such as "1252", "ANSI 1251" or "CP850", or a
/// converter name), else the one of the language byte of its header, else ISO-8859-1.
std::string DBFTextEncoding(DBFHandle table);

/// Converts the texts of one table between its character set and UTF-8, the form of every text of
/// the program. Not for use by several threads at once.
class HxDBFTextCodec
{
public:
    /// For the character set of the table (`DBFTextEncoding`); a closed table counts as UTF-8.
    explicit HxDBFTextCodec(DBFHandle table);
    /// For a character set as a converter knows it; one it does not know counts as ISO-8859-1.
    explicit HxDBFTextCodec(const std::string& encoding);
    ~HxDBFTextCodec();
    HxDBFTextCodec(const HxDBFTextCodec&) = delete;
    HxDBFTextCodec& operator=(const HxDBFTextCodec&) = delete;

    const std::string& GetEncoding() const { return m_Encoding; }
    /// The text in UTF-8; bytes that are no character of the table's set become U+FFFD. A UTF-8
    /// table's texts are passed through as they are.
    std::string ToUtf8(const std::string& text) const;
    /// The UTF-8 text in the table's set; false when a character has no form there.
    bool FromUtf8(const std::string& text, std::string& converted) const;

private:
    std::string m_Encoding;
    void* m_ToUtf8 = nullptr;
    void* m_FromUtf8 = nullptr;
};

/// A dBASE attribute table, read and written through shapelib. Numbers in cells are written and read
/// in the "C" locale whatever the environment says. Texts (field names and cells) are UTF-8 on this
/// side: those of the table are converted from and to its character set (`DBFTextEncoding`); a table
/// that `Create` makes is UTF-8 and gets a ".cpg" file saying so.
///
/// Copies share the open table: the table stays open while any copy holds it. `Close` (and the
/// destructor) gives up this object's share after running its own `OnClose`; the last share closes
/// the library handle. The destructor runs this class's `OnClose`, not a derived one's: a derived
/// class whose hook must run at destruction calls `Close` in its own destructor.
///
/// All operations other than the constructors, `Open`, `Create`, `Close`, `IsOpen` and
/// `GetFieldIndex` require an open table.
class HxDBFFile
{
public:
    /// A closed table.
    HxDBFFile();
    /// Opens the table as `Open` does, without calling `OnOpen`.
    HxDBFFile(const boost::filesystem::path& path, const char* access);
    /// Shares the other's table.
    HxDBFFile(const HxDBFFile& other);
    /// Closes this object's table (as `Close`), then shares the other's.
    HxDBFFile& operator=(const HxDBFFile& other);
    virtual ~HxDBFFile();

    /// Closes an open table first, then opens the file with the library's access string ("rb" to
    /// read, "rb+" to update). True when the library opened it and `OnOpen` agreed; when `OnOpen`
    /// refuses, the answer is false and the table stays open.
    [[nodiscard]] bool Open(const boost::filesystem::path& path, const char* access);
    /// Closes an open table first, then creates an empty table (the library puts ".dbf" in place of
    /// the extension, and ".cpg" for the file that names the character set, UTF-8). True when created
    /// and `OnCreate` agreed; a refusal leaves the table open.
    [[nodiscard]] bool Create(const boost::filesystem::path& path);
    /// When open: `OnClose`, then this object's share of the handle is given up.
    void Close();
    bool IsOpen() const { return m_Handle != nullptr; }

    /// The column of that name (letter case is not regarded), or -1; -1 for a closed table.
    int GetFieldIndex(const std::string& name) const;
    std::vector<std::string> GetFieldNames() const;
    int GetFieldCount() const;
    int GetRecordCount() const;
    /// The column's name as the table holds it (at most 11 bytes of its character set; the buffer must
    /// hold 12), width and decimals, each output may be null; `FTInvalid` for a column outside the
    /// table. `GetFieldNames` answers the names in UTF-8.
    DBFFieldType GetFieldInfo(int field, char* name, int* width, int* decimals) const;
    /// The index of the new column, or -1 (the library adds columns only before the first record).
    [[nodiscard]] int AddField(const char* name, DBFFieldType type, int width, int decimals);

    /// Whether the cell holds no value: blank, or for a number filled with '*'. An empty cell reads as
    /// 0 through `ReadDoubleAttribute` and `ReadIntegerAttribute`; a record that cannot be read counts
    /// as empty.
    bool IsAttributeNull(int record, int field) const;
    /// 0 for an empty cell or a record that cannot be read.
    double ReadDoubleAttribute(int record, int field) const;
    int ReadIntegerAttribute(int record, int field) const;
    /// The cell's text in UTF-8, valid until the next read of this table through this object; null when
    /// the record cannot be read (a damaged table).
    const char* ReadStringAttribute(int record, int field) const;
    /// `record` equal to the record count appends a record. False when the value did not fit the
    /// column and was cut, or could not be written; a text also when it has no form in the table's
    /// character set.
    [[nodiscard]] bool WriteDoubleAttribute(int record, int field, double value);
    [[nodiscard]] bool WriteIntegerAttribute(int record, int field, int value);
    [[nodiscard]] bool WriteStringAttribute(int record, int field, const char* value);
    /// Empties the cell.
    [[nodiscard]] bool WriteNullAttribute(int record, int field);

    /// The shapelib handle, null while closed; shared with the copies of this object.
    DBFHandle GetHandle() const { return m_Handle.get(); }

protected:
    virtual bool OnOpen(const boost::filesystem::path& path);
    virtual bool OnCreate(const boost::filesystem::path& path);
    virtual void OnClose();

private:
    /// Opens without a hook; the previous share is already given up.
    void OpenHandle(const boost::filesystem::path& path, const char* access);

    /// The converter of the open table's texts, made on first use.
    const HxDBFTextCodec& Codec() const;

    std::shared_ptr<DBFInfo> m_Handle;
    mutable std::shared_ptr<HxDBFTextCodec> m_Codec;
    mutable std::string m_Text;
};

} // namespace LandweaveLib::IO
