#pragma once

#include <boost/filesystem/path.hpp>
#include <shapefil.h>

#include <memory>
#include <string>
#include <vector>

namespace LandweaveLib::IO
{

/// A dBASE attribute table, read and written through shapelib. Numbers in cells are written and read
/// in the "C" locale whatever the environment says.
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
    bool Open(const boost::filesystem::path& path, const char* access);
    /// Closes an open table first, then creates an empty table (the library puts ".dbf" in place of
    /// the extension). True when created and `OnCreate` agreed; a refusal leaves the table open.
    bool Create(const boost::filesystem::path& path);
    /// When open: `OnClose`, then this object's share of the handle is given up.
    void Close();
    bool IsOpen() const { return m_Handle != nullptr; }

    /// The column of that name (letter case is not regarded), or -1; -1 for a closed table.
    int GetFieldIndex(const std::string& name) const;
    std::vector<std::string> GetFieldNames() const;
    int GetFieldCount() const;
    int GetRecordCount() const;
    /// The column's name (at most 11 characters; the buffer must hold 12), width and decimals, each
    /// output may be null; `FTInvalid` for a column outside the table.
    DBFFieldType GetFieldInfo(int field, char* name, int* width, int* decimals) const;
    /// The index of the new column, or -1 (the library adds columns only before the first record).
    int AddField(const char* name, DBFFieldType type, int width, int decimals);

    double ReadDoubleAttribute(int record, int field) const;
    int ReadIntegerAttribute(int record, int field) const;
    /// Valid until the next read of this table.
    const char* ReadStringAttribute(int record, int field) const;
    /// `record` equal to the record count appends a record.
    bool WriteDoubleAttribute(int record, int field, double value);
    bool WriteIntegerAttribute(int record, int field, int value);
    bool WriteStringAttribute(int record, int field, const char* value);

    /// The shapelib handle, null while closed; shared with the copies of this object.
    DBFHandle GetHandle() const { return m_Handle.get(); }

protected:
    virtual bool OnOpen(const boost::filesystem::path& path);
    virtual bool OnCreate(const boost::filesystem::path& path);
    virtual void OnClose();

private:
    /// Opens without a hook; the previous share is already given up.
    void OpenHandle(const boost::filesystem::path& path, const char* access);

    std::shared_ptr<DBFInfo> m_Handle;
};

} // namespace LandweaveLib::IO
