#include "LandweaveLib/HxDBFFile.h"

#include "LandweaveLib/HxFormatString.h"

namespace LandweaveLib::IO
{

namespace
{
std::shared_ptr<DBFInfo> Share(DBFHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    return std::shared_ptr<DBFInfo>(handle, [](DBFHandle h) { DBFClose(h); });
}
} // namespace

HxDBFFile::HxDBFFile() = default;

HxDBFFile::HxDBFFile(const boost::filesystem::path& path, const char* access)
{
    OpenHandle(path, access);
}

HxDBFFile::HxDBFFile(const HxDBFFile& other) : m_Handle(other.m_Handle) {}

HxDBFFile& HxDBFFile::operator=(const HxDBFFile& other)
{
    if (this != &other && m_Handle != other.m_Handle)
    {
        Close();
        m_Handle = other.m_Handle;
    }
    return *this;
}

HxDBFFile::~HxDBFFile()
{
    Close();
}

void HxDBFFile::OpenHandle(const boost::filesystem::path& path, const char* access)
{
    m_Handle = Share(DBFOpen(path.string().c_str(), access));
}

bool HxDBFFile::Open(const boost::filesystem::path& path, const char* access)
{
    Close();
    OpenHandle(path, access);
    return m_Handle != nullptr && OnOpen(path);
}

bool HxDBFFile::Create(const boost::filesystem::path& path)
{
    Close();
    m_Handle = Share(DBFCreate(path.string().c_str()));
    return m_Handle != nullptr && OnCreate(path);
}

void HxDBFFile::Close()
{
    if (m_Handle == nullptr)
        return;
    OnClose();
    m_Handle.reset();
}

int HxDBFFile::GetFieldIndex(const std::string& name) const
{
    if (m_Handle == nullptr)
        return -1;
    return DBFGetFieldIndex(m_Handle.get(), name.c_str());
}

std::vector<std::string> HxDBFFile::GetFieldNames() const
{
    std::vector<std::string> names;
    const int count = GetFieldCount();
    for (int field = 0; field < count; ++field)
    {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(m_Handle.get(), field, name, nullptr, nullptr);
        names.emplace_back(name);
    }
    return names;
}

int HxDBFFile::GetFieldCount() const
{
    return DBFGetFieldCount(m_Handle.get());
}

int HxDBFFile::GetRecordCount() const
{
    return DBFGetRecordCount(m_Handle.get());
}

DBFFieldType HxDBFFile::GetFieldInfo(int field, char* name, int* width, int* decimals) const
{
    return DBFGetFieldInfo(m_Handle.get(), field, name, width, decimals);
}

int HxDBFFile::AddField(const char* name, DBFFieldType type, int width, int decimals)
{
    return DBFAddField(m_Handle.get(), name, type, width, decimals);
}

// shapelib formats and parses cells with the C library's printf and atof, which follow the thread's
// numeric locale: the cells are read and written in the "C" locale.

double HxDBFFile::ReadDoubleAttribute(int record, int field) const
{
    const HxCLocaleScope scope;
    return DBFReadDoubleAttribute(m_Handle.get(), record, field);
}

int HxDBFFile::ReadIntegerAttribute(int record, int field) const
{
    const HxCLocaleScope scope;
    return DBFReadIntegerAttribute(m_Handle.get(), record, field);
}

const char* HxDBFFile::ReadStringAttribute(int record, int field) const
{
    return DBFReadStringAttribute(m_Handle.get(), record, field);
}

bool HxDBFFile::WriteDoubleAttribute(int record, int field, double value)
{
    const HxCLocaleScope scope;
    return DBFWriteDoubleAttribute(m_Handle.get(), record, field, value) != 0;
}

bool HxDBFFile::WriteIntegerAttribute(int record, int field, int value)
{
    const HxCLocaleScope scope;
    return DBFWriteIntegerAttribute(m_Handle.get(), record, field, value) != 0;
}

bool HxDBFFile::WriteStringAttribute(int record, int field, const char* value)
{
    return DBFWriteStringAttribute(m_Handle.get(), record, field, value) != 0;
}

bool HxDBFFile::OnOpen(const boost::filesystem::path&)
{
    return true;
}

bool HxDBFFile::OnCreate(const boost::filesystem::path&)
{
    return true;
}

void HxDBFFile::OnClose() {}

} // namespace LandweaveLib::IO
