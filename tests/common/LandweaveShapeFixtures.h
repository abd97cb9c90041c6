#pragma once

// Small shape files and tables that tests write through shapelib.

#include "LandweaveLib/HxGeometry.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstddef>
#include <string>
#include <vector>

namespace LandweaveTest
{

using Part = std::vector<HxWorldPoint>;

/// Writes a shape file of `type` with one shape per entry (each a list of parts; no parts gives a
/// null shape).
inline void WriteShapes(const std::string& path, int type, const std::vector<std::vector<Part>>& shapes)
{
    SHPHandle file = SHPCreate(path.c_str(), type);
    ASSERT_NE(nullptr, file);
    for (const std::vector<Part>& parts : shapes)
    {
        std::vector<double> xs, ys;
        std::vector<int> starts;
        for (const Part& part : parts)
        {
            starts.push_back(static_cast<int>(xs.size()));
            for (const HxWorldPoint& p : part)
            {
                xs.push_back(p.x);
                ys.push_back(p.y);
            }
        }
        SHPObject* object =
            parts.empty()
                ? SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr)
                : SHPCreateObject(type, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                  static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        SHPWriteObject(file, -1, object);
        SHPDestroyObject(object);
    }
    SHPClose(file);
}

struct Field
{
    std::string name;
    DBFFieldType type;
    int width;
    int decimals;
};

/// Writes a table; every record gives one text per field ("" leaves the cell empty; a logical cell
/// takes the text's first character).
inline void WriteTable(const std::string& path, const std::vector<Field>& fields,
                       const std::vector<std::vector<std::string>>& records)
{
    DBFHandle table = DBFCreate(path.c_str());
    ASSERT_NE(nullptr, table);
    for (const Field& f : fields)
        ASSERT_GE(DBFAddField(table, f.name.c_str(), f.type, f.width, f.decimals), 0) << f.name;
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t c = 0; c < fields.size(); ++c)
        {
            const int row = static_cast<int>(r);
            const int column = static_cast<int>(c);
            const std::string& cell = records[r][c];
            if (cell.empty())
                DBFWriteNULLAttribute(table, row, column);
            else if (fields[c].type == FTString)
                DBFWriteStringAttribute(table, row, column, cell.c_str());
            else if (fields[c].type == FTLogical)
                DBFWriteLogicalAttribute(table, row, column, cell[0]);
            else
                DBFWriteDoubleAttribute(table, row, column, std::stod(cell));
        }
    DBFClose(table);
}

} // namespace LandweaveTest
