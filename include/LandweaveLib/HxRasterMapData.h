#pragma once

#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxExtentInfo.h"

#include <gdal.h>

#include <cstdint>

class GDALDataset;
class GDALDriver;

namespace LandweaveLib::File
{
class HxFileName;
}

namespace LandweaveLib::MapData
{

/// The cell data behind a raster map: the header every storage kind shares (size, extent, no-data
/// flag and value, minimum and maximum) and the operation that writes the cells to a file. One
/// storage class derives from it per storage kind; the raster map owns its data object.
///
/// The minimum and maximum describe the cells as they were read or made; writing cells does not
/// update them and only `SetMinMaxValue` changes them. No lock: used by the thread that owns the map.
/// Exists for the seven cell types unsigned char, short, unsigned short, int, unsigned int, float
/// and double.
template <class T> class HxRasterMapData
{
public:
    typedef T value_type;

    /// Has-no-data false, no-data value 0; the storage class sets the minimum and maximum.
    HxRasterMapData(uint32_t nRows, uint32_t nCols, const HxExtentInfo& extentInfo);
    HxRasterMapData(const HxRasterMapData& other) = default;
    HxRasterMapData& operator=(const HxRasterMapData& other) = default;
    virtual ~HxRasterMapData();

    uint32_t NRows() const { return m_NRows; }
    uint32_t NCols() const { return m_NCols; }
    const HxExtentInfo& GetExtentInfo() const { return m_ExtentInfo; }

    bool HasNoDataValue() const { return m_HasNoDataValue; }
    /// Meaningful only while `HasNoDataValue` is true.
    T GetNoDataValue() const { return m_NoDataValue; }
    void SetNoDataValue(bool hasNoDataValue, T noDataValue)
    {
        m_HasNoDataValue = hasNoDataValue;
        m_NoDataValue = noDataValue;
    }
    /// True exactly when there is a no-data value and `value` equals it. Floating-point cells compare
    /// by IEEE equality: a NaN never matches, not even a NaN no-data value, and 0.0 matches −0.0.
    bool IsNoData(T value) const { return m_HasNoDataValue && value == m_NoDataValue; }

    T GetMinValue() const { return m_MinValue; }
    T GetMaxValue() const { return m_MaxValue; }
    /// Stores both as given; they are not compared with the cells.
    void SetMinMaxValue(T minValue, T maxValue)
    {
        m_MinValue = minValue;
        m_MaxValue = maxValue;
    }

    /// Writes the cells to `fileName` in the format its extension selects, as a band of `type`, with
    /// the extent's geotransform and the no-data value when there is one. Missing folders are made;
    /// a failed write leaves a former file as it was and no partial one. Answers false, showing
    /// nothing, when the extension has no writable format or the write fails; an exception of the
    /// storage passes on.
    [[nodiscard]] virtual bool Store(const File::HxFileName& fileName, GDALDataType type) const = 0;

protected:
    /// An empty header (counts 0, extent zero, no no-data value), for constructors from a file.
    HxRasterMapData();

    void swap(HxRasterMapData& other);

    /// Opens a raster file read-only and fills the header from band 1; `minMaxKnown` tells whether
    /// the file's minimum and maximum may stand (both given, neither equal to the no-data value).
    /// Null, with no message, when the file cannot be opened, has no band, has no geotransform, or
    /// its cells are not square (within 1e-9) and north-up without rotation. Reads no cells. For the
    /// constructors from a file; the caller closes the dataset.
    GDALDataset* LoadFile(const File::HxFileName& fileName, bool& minMaxKnown);
    /// Makes a new single-band file of T cells of the given size and extent, filled with
    /// `noDataValue`, and gives it opened for update (owned by the caller); null on failure.
    GDALDataset* CreateFile(GDALDriver& driver, const File::HxFileName& fileName, uint32_t nRows,
                            uint32_t nCols, const HxExtentInfo& extentInfo, bool hasNoDataValue,
                            T noDataValue);

private:
    uint32_t m_NRows = 0;
    uint32_t m_NCols = 0;
    HxExtentInfo m_ExtentInfo;
    bool m_HasNoDataValue = false;
    T m_NoDataValue = T();
    T m_MinValue = T();
    T m_MaxValue = T();
};

extern template class HxRasterMapData<unsigned char>;
extern template class HxRasterMapData<short>;
extern template class HxRasterMapData<unsigned short>;
extern template class HxRasterMapData<int>;
extern template class HxRasterMapData<unsigned int>;
extern template class HxRasterMapData<float>;
extern template class HxRasterMapData<double>;

} // namespace LandweaveLib::MapData
