#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonData.h"

#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxNetwork2.h"

#include <memory>
#include <string>
#include <vector>

/// Reads a polygon shape file (type 5 only) and the table beside it (the same name with ".dbf") into
/// `data`, appending fields and polygons. The extension must be exactly ".shp". Shape record i
/// gets the values of table row i; shapes beyond the table's rows keep the empty values, and a
/// record that cannot be read becomes a polygon without rings, so rows and polygons stay aligned.
/// Part starts outside the record's points are clamped to them. False for a refused name, a file
/// that cannot be opened or another shape type; what was read stays in `data`. Window thread.
[[nodiscard]] bool ReadPolygonShapeFile(HxPolygonData& data, const std::string& shapeFile);

/// Writes `data` as a polygon shape file with its index and table (".shp", ".shx", ".dbf" and the
/// ".cpg" that names the table's character set, UTF-8): text fields as text columns, number fields
/// as double columns, each with the field's width and decimals, rings as they are stored (neither
/// closed nor reoriented). The extension must be exactly ".shp". The files are written under
/// temporary names beside the targets and renamed over them only when all were written, so a
/// failed write leaves the old files as they were and no partial files behind.
[[nodiscard]] bool WritePolygonShapeFile(const HxPolygonData& data, const std::string& shapeFile);

/// Turns the field descriptions and cells of one open table into attribute fields and values. Lives
/// for one read; the table must stay open meanwhile.
class HxDbfAttributeReader
{
public:
    explicit HxDbfAttributeReader(const LandweaveLib::IO::HxDBFFile& table);

    /// Per column in table order: integer and double columns as number fields (width 6 when the
    /// table gives 0 or less, decimals 2 when negative), every other column as a text field (width
    /// 32, decimals 0 in the same cases); all stored.
    std::vector<HxPropertyInfo> GetFields() const;
    /// The cell as a value: the text of a text column, the number of an integer or double column,
    /// the logical character of a logical column as text, the empty text otherwise and for a row
    /// that cannot be read.
    HxProperty GetValue(int record, int field) const;

private:
    const LandweaveLib::IO::HxDBFFile& m_Table;
    std::vector<DBFFieldType> m_Types;
};

/// A source of polygon data for a polygon layer. `ReleaseData` lets go of the data that the reader
/// made; a holder of a share keeps it alive.
class HxDataReaderPolygon : public HxDataReader
{
public:
    /// Makes new data, keeps it as the reader's own (dropping its share of the former) and reads into
    /// it; the data is handed out also when the read failed, as far as it was read.
    [[nodiscard]] virtual bool Read(std::shared_ptr<HxPolygonData>& data, int flag) = 0;
    /// Reads into the given data.
    [[nodiscard]] virtual bool ReadInto(HxPolygonData& data, int flag) = 0;
};

/// Reads the polygon shape file named at construction (`ReadPolygonShapeFile`); the flags are
/// ignored. The table name is kept but the table read is always the one beside the shape file.
class HxDataReaderPolygonFromShape : public HxDataReaderPolygon
{
public:
    HxDataReaderPolygonFromShape(const std::string& shapeFile, const std::string& tableFile);

    void ReleaseData() override;
    [[nodiscard]] bool Read(std::shared_ptr<HxPolygonData>& data, int flag) override;
    [[nodiscard]] bool ReadInto(HxPolygonData& data, int flag) override;

    const std::string& GetShapeFileName() const { return m_ShapeFile; }
    const std::string& GetTableFileName() const { return m_TableFile; }
    const std::shared_ptr<HxPolygonData>& GetData() const { return m_Data; }

private:
    std::shared_ptr<HxPolygonData> m_Data;
    std::string m_ShapeFile;
    std::string m_TableFile;
};
