/*
 * Opens, creates and queries shapefiles through shapelib and finds the attribute table that lies
 * beside them. Copies of an HxShapeFile share one file handle, which is closed when the last of
 * them lets go. Open and Create first close what was open, then get the handle, ask OnOpen or
 * OnCreate for consent and only then store the path. The attribute table is opened on first use,
 * from a path derived from the stored one.
 */
#include "LandweaveLib/HxShapeFile.h"

#include "port/HxFileAccess.h"
#include "port/HxShapeReadHooks.h"

#include <cmath>

namespace LandweaveLib::IO
{

namespace
{
std::shared_ptr<SHPInfo> Share(SHPHandle handle)
{
    // A shared_ptr made from null with a deleter would still call the deleter, so null is answered
    // without one.
    if (handle == nullptr)
        return nullptr;
    return std::shared_ptr<SHPInfo>(handle, [](SHPHandle h) { SHPClose(h); });
}

// Files opened to read go through buffered hooks: the library seeks before every record.
SHPHandle OpenHandle(const boost::filesystem::path& path, const char* access)
{
    if (LandweaveLib::port::IsShapeReadAccess(access))
        return SHPOpenLL(path.string().c_str(), access, LandweaveLib::port::ShapeReadHooks());
    return SHPOpen(path.string().c_str(), access);
}
} // namespace

HxShapeFile::HxShapeFile() = default;

// The path is kept only if the file opened. OnOpen is not called here, only in Open.
HxShapeFile::HxShapeFile(const boost::filesystem::path& path, const char* access)
    : m_Handle(LandweaveLib::port::IsShapeSetSpecial(path.string()) ? nullptr
                                                                    : Share(OpenHandle(path, access)))
{
    if (m_Handle != nullptr)
        m_Path = path;
}

HxShapeFile::HxShapeFile(const HxShapeFile& other)
    : m_Path(other.m_Path), m_Table(other.m_Table), m_Handle(other.m_Handle)
{
}

HxShapeFile& HxShapeFile::operator=(const HxShapeFile& other)
{
    if (this != &other)
    {
        // Runs OnClose and drops this object's share of its handle; the file itself stays open
        // while other copies use it.
        Close();
        m_Path = other.m_Path;
        m_Table = other.m_Table;
        m_Handle = other.m_Handle;
    }
    return *this;
}

HxShapeFile::~HxShapeFile()
{
    Close();
    m_Table.Close();
}

bool HxShapeFile::Open(const boost::filesystem::path& path, const char* access)
{
    Close();
    if (LandweaveLib::port::IsShapeSetSpecial(path.string()))
        return false;
    m_Handle = Share(OpenHandle(path, access));
    // m_Path still holds the earlier path while OnOpen runs, so the hook has to use its argument.
    if (m_Handle == nullptr || !OnOpen(path))
        return false;
    m_Path = path;
    return true;
}

bool HxShapeFile::Create(const boost::filesystem::path& path, int shapeType)
{
    // Tested before Close, so a refused type leaves the file that is open now untouched.
    if (!IsValidShapeType(shapeType))
        return false;
    Close();
    m_Handle = Share(SHPCreate(path.string().c_str(), shapeType));
    if (m_Handle == nullptr || !OnCreate(path, shapeType))
        return false;
    m_Path = path;
    return true;
}

void HxShapeFile::Close()
{
    // The table opened for the previous file would otherwise be answered for the next one.
    m_Table.Close();
    if (m_Handle == nullptr)
        return;
    // Called while the handle is still usable, and not at all when no file is open.
    OnClose();
    m_Handle.reset();
}

void HxShapeFile::GetInfo(int* shapeCount, int* shapeType, double* min, double* max) const
{
    SHPGetInfo(m_Handle.get(), shapeCount, shapeType, min, max);
}

int HxShapeFile::GetShapeCount() const
{
    int count = 0;
    SHPGetInfo(m_Handle.get(), &count, nullptr, nullptr, nullptr);
    return count;
}

int HxShapeFile::GetShapeType() const
{
    int type = 0;
    SHPGetInfo(m_Handle.get(), nullptr, &type, nullptr, nullptr);
    return type;
}

void HxShapeFile::GetBounds2D(double& xmin, double& ymin, double& xmax, double& ymax) const
{
    // The library fills four values for each corner, x, y, z and m, so the arrays need that size
    // although only x and y are used.
    double min[4] = {};
    double max[4] = {};
    SHPGetInfo(m_Handle.get(), nullptr, nullptr, min, max);
    xmin = min[0];
    ymin = min[1];
    xmax = max[0];
    ymax = max[1];
}

double HxShapeFile::GetWidth() const
{
    double xmin, ymin, xmax, ymax;
    GetBounds2D(xmin, ymin, xmax, ymax);
    return std::fabs(xmax - xmin);
}

double HxShapeFile::GetHeight() const
{
    double xmin, ymin, xmax, ymax;
    GetBounds2D(xmin, ymin, xmax, ymax);
    return std::fabs(ymax - ymin);
}

double HxShapeFile::AspectRatio() const
{
    // An extent 200 wide and 100 high gives 2. One without height gives infinity, or NaN if it has
    // no width either.
    return GetWidth() / GetHeight();
}

bool HxShapeFile::CreateSimpleObject(int shapeType, const std::vector<HxWorldPoint>& points)
{
    if (m_Handle == nullptr)
        return false;
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const HxWorldPoint& p : points)
    {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    SHPObject* object =
        SHPCreateSimpleObject(shapeType, static_cast<int>(points.size()), xs.data(), ys.data(), nullptr);
    if (object == nullptr)
        return false;
    // The number -1 appends the object as a new record. The library writes from the object and
    // does not keep it, so it is destroyed whether the write succeeded or not.
    const int number = SHPWriteObject(m_Handle.get(), -1, object);
    SHPDestroyObject(object);
    return number >= 0;
}

bool HxShapeFile::HasAttributeTable() const
{
    if (m_Table.IsOpen())
        return true;
    // A temporary table does the test, so m_Table stays closed and the method can be const.
    HxDBFFile table(GetAttributeTablePath(), "rb");
    return table.IsOpen();
}

HxDBFFile& HxShapeFile::GetAttributeTable()
{
    // A table that cannot be opened is returned closed: callers ask it whether it is open.
    if (!m_Table.IsOpen())
        static_cast<void>(m_Table.Open(GetAttributeTablePath(), "rb"));
    return m_Table;
}

boost::filesystem::path HxShapeFile::GetAttributeTablePath() const
{
    // "/data/roads.shp" gives "/data/roads.dbf"; the extension is always in lower case.
    return m_Path.parent_path() / (m_Path.stem().string() + ".dbf");
}

// The default hooks accept everything. An answer of false makes Open or Create fail.
bool HxShapeFile::OnOpen(const boost::filesystem::path&)
{
    return true;
}

bool HxShapeFile::OnCreate(const boost::filesystem::path&, int)
{
    return true;
}

void HxShapeFile::OnClose() {}

bool HxShapeFile::IsValidPoint(SHPObject*)
{
    return true;
}

bool HxShapeFile::IsValidMultiPoint(SHPObject*)
{
    return true;
}

bool HxShapeFile::IsPolygonClosed(SHPObject*)
{
    return true;
}

bool HxShapeFile::IsValidArc(SHPObject* object)
{
    // A line needs at least two points.
    return object->nVertices > 1;
}

bool HxShapeFile::IsValidPolygon(SHPObject* object)
{
    // A ring repeats its first point at the end, so the smallest one, a triangle, has four
    // vertices.
    return object->nVertices > 3;
}

// Create accepts just these four plain types and refuses those with z or m values. Open does not
// apply this test.
bool HxShapeFile::IsValidShapeType(int shapeType)
{
    return shapeType == SHPT_POINT || shapeType == SHPT_ARC || shapeType == SHPT_POLYGON ||
           shapeType == SHPT_MULTIPOINT;
}

} // namespace LandweaveLib::IO
