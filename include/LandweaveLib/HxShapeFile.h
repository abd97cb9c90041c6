#pragma once

#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxGeometry.h"

#include <boost/filesystem/path.hpp>
#include <shapefil.h>

#include <memory>
#include <vector>

namespace LandweaveLib::IO
{

/// A shape file (geometry and its index file) with the attribute table beside it, read and written
/// through shapelib. Files of any shape type open; only the types 1 (point), 3 (arc), 5 (polygon) and
/// 8 (multipoint) can be created.
///
/// Copies share the open shape file and the opened attribute table as `HxDBFFile` copies do: `Close`
/// runs this object's `OnClose` and gives up its shares; the last share closes the library handle.
/// Closing, opening or creating a shape file also closes the attribute table member, so that
/// `GetAttributeTable` always answers for the current file. The destructor runs this class's
/// `OnClose`; a derived class whose hook must run at destruction calls `Close` itself.
///
/// The operations that read information or write shapes require an open file.
class HxShapeFile
{
public:
    /// Closed, with an empty path.
    HxShapeFile();
    /// Opens as `Open` does, without calling `OnOpen`; the path is kept when the library opened it.
    HxShapeFile(const boost::filesystem::path& path, const char* access);
    HxShapeFile(const HxShapeFile& other);
    /// Closes this object's file (as `Close`), then shares the other's path, table and file.
    HxShapeFile& operator=(const HxShapeFile& other);
    virtual ~HxShapeFile();

    /// Closes an open file first, then opens ("rb" or "rb+"). True when the library opened it and
    /// `OnOpen` agreed, and only then is the path kept; a refusal leaves the file open.
    [[nodiscard]] bool Open(const boost::filesystem::path& path, const char* access);
    /// False at once, with an open file left open, for a type other than 1, 3, 5 and 8. Else closes an
    /// open file and creates the shape and index files; true when created and `OnCreate` agreed, and
    /// only then is the path kept; a refusal leaves the new file open.
    [[nodiscard]] bool Create(const boost::filesystem::path& path, int shapeType);
    /// When open: `OnClose`, then the shares of the file and of the attribute table are given up.
    void Close();
    bool IsOpen() const { return m_Handle != nullptr; }

    /// The shape count, the shape type and the bounds (x, y, z, m each); outputs may be null.
    void GetInfo(int* shapeCount, int* shapeType, double* min, double* max) const;
    int GetShapeCount() const;
    int GetShapeType() const;
    void GetBounds2D(double& xmin, double& ymin, double& xmax, double& ymax) const;
    double GetWidth() const;
    double GetHeight() const;
    /// Width divided by height: infinite or not a number when the height is 0.
    double AspectRatio() const;

    /// Appends one single-part shape of `shapeType` through the points (x and y only). True when the
    /// library wrote it; false when it did not or no file is open.
    [[nodiscard]] bool CreateSimpleObject(int shapeType, const std::vector<HxWorldPoint>& points);

    /// True when the attribute table is open or can be opened to read.
    bool HasAttributeTable() const;
    /// Opens the attribute table to read when it is closed (one attempt per call) and returns it,
    /// open or not.
    HxDBFFile& GetAttributeTable();

    /// The shapelib handle, null while closed.
    SHPHandle GetHandle() const { return m_Handle.get(); }
    /// The path of the file last opened or created successfully.
    const boost::filesystem::path& GetPath() const { return m_Path; }

protected:
    virtual bool OnOpen(const boost::filesystem::path& path);
    virtual bool OnCreate(const boost::filesystem::path& path, int shapeType);
    virtual void OnClose();

    /// The folder of the path joined with its stem and ".dbf": roads.shp gives roads.dbf.
    boost::filesystem::path GetAttributeTablePath() const;

    static bool IsValidPoint(SHPObject* object);
    static bool IsValidMultiPoint(SHPObject* object);
    static bool IsPolygonClosed(SHPObject* object);
    /// More than one vertex.
    static bool IsValidArc(SHPObject* object);
    /// More than three vertices.
    static bool IsValidPolygon(SHPObject* object);

private:
    static bool IsValidShapeType(int shapeType);

    boost::filesystem::path m_Path;
    HxDBFFile m_Table;
    std::shared_ptr<SHPInfo> m_Handle;
};

} // namespace LandweaveLib::IO
