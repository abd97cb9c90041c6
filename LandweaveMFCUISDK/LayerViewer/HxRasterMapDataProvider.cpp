/*
 * Supplies the cell values of a raster map as a count with range, as a full list or as a random
 * sample. All three read through HxRowReader one row at a time and leave out cells equal to the
 * no-data value if the map has one. GetNumberOfValues must run before GetRandomSample, because it
 * finds the minimum and maximum that open the sample.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapDataProvider.h"

#include "HxRasterCellAccess.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <limits>

using namespace LandweaveLib::MapData;

// The range starts inverted, so any ordinary cell value narrows it. lowest() is needed for the
// maximum, since min() of a floating-point type is a small positive number.
template <class D>
HxRasterMapDataProvider<D>::HxRasterMapDataProvider(const D* data)
    : m_Data(data), m_Minimum(std::numeric_limits<T>::max()), m_Maximum(std::numeric_limits<T>::lowest())
{
}

// Counts the cells with data and stores their range in m_Minimum and m_Maximum. NaN cells are
// counted but leave the range alone, as comparisons with NaN are false. With no cells the range
// stays inverted.
template <class D> uint64_t HxRasterMapDataProvider<D>::GetNumberOfValues()
{
    // Kept in locals: stores into the members could alias the cells, which would force every
    // comparison to go through memory.
    T minimum = std::numeric_limits<T>::max();
    T maximum = std::numeric_limits<T>::lowest();
    uint64_t count = 0;
    const uint32_t nRows = m_Data->NRows();
    const uint32_t nCols = m_Data->NCols();
    const bool hasNoData = m_Data->HasNoDataValue();
    const T noData = m_Data->GetNoDataValue();
    for (uint32_t row = 0; row < nRows && nCols > 0; ++row)
    {
        const HxRasterCellAccess::HxRowReader<D> cells(*m_Data, row);
        // Without a no-data value every cell counts, so the row is added at once and the loop
        // needs no test for it.
        if (!hasNoData)
        {
            count += nCols;
            for (uint32_t col = 0; col < nCols; ++col)
            {
                const T v = cells[col];
                if (v < minimum)
                    minimum = v;
                if (v > maximum)
                    maximum = v;
            }
            continue;
        }
        for (uint32_t col = 0; col < nCols; ++col)
        {
            const T v = cells[col];
            if (v == noData)
                continue;
            ++count;
            if (v < minimum)
                minimum = v;
            if (v > maximum)
                maximum = v;
        }
    }
    m_Minimum = minimum;
    m_Maximum = maximum;
    return count;
}

// Appends to values without clearing it, so the caller decides what it holds beforehand.
template <class D> bool HxRasterMapDataProvider<D>::GetValues(std::vector<double>& values)
{
    const uint32_t nRows = m_Data->NRows();
    const uint32_t nCols = m_Data->NCols();
    const bool hasNoData = m_Data->HasNoDataValue();
    const T noData = m_Data->GetNoDataValue();
    for (uint32_t row = 0; row < nRows && nCols > 0; ++row)
    {
        const HxRasterCellAccess::HxRowReader<D> cells(*m_Data, row);
        for (uint32_t col = 0; col < nCols; ++col)
        {
            const T v = cells[col];
            if (!(hasNoData && v == noData))
                values.push_back(static_cast<double>(v));
        }
    }
    return true;
}

// Appends the minimum, the maximum and then cells drawn at random, with repeats possible. A set
// m_Seed makes the sample repeatable for the same map and size.
template <class D>
bool HxRasterMapDataProvider<D>::GetRandomSample(std::vector<double>& values, unsigned sampleSize,
                                                 unsigned /*numberOfValues*/)
{
    uint32_t seed;
    if (m_Seed)
    {
        seed = *m_Seed;
    }
    else
    {
        const boost::posix_time::ptime now = boost::posix_time::second_clock::local_time();
        // The cast keeps the low 32 bits: 01:11:35 is 4295000000 microseconds and gives the seed
        // 32704.
        seed = static_cast<uint32_t>(static_cast<uint64_t>(now.time_of_day().total_microseconds()));
    }
    boost::random::mt19937 generator(seed);

    values.push_back(static_cast<double>(m_Minimum));
    values.push_back(static_cast<double>(m_Maximum));
    uint64_t taken = 2;
    const uint32_t nRows = m_Data->NRows();
    const uint32_t nCols = m_Data->NCols();
    // A size of 2 or less ends here, which also keeps sampleSize - 2 below from wrapping around.
    if (nRows == 0 || nCols == 0 || taken >= sampleSize)
        return true;

    // Spreads the sample over the rows: size 1002 on 100 rows draws 10 cells per row, and on 5000
    // rows the quotient 0 is raised to 1.
    const uint32_t perRow = std::max<uint32_t>((sampleSize - 2) / nRows, 1);
    const bool hasNoData = m_Data->HasNoDataValue();
    const T noData = m_Data->GetNoDataValue();
    boost::random::uniform_int_distribution<uint32_t> rows(0, nRows - 1);
    boost::random::uniform_int_distribution<uint32_t> cols(0, nCols - 1);
    // The columns of a row are drawn before its cells are read: cells at random places of a large
    // map are each a trip to memory, and reads that follow each other directly overlap those trips
    // instead of waiting for the generator in between. The draws and reads keep their order.
    std::vector<uint32_t> columns(perRow);
    std::vector<T> drawn(perRow);
    // Counted in 64 bits: four times a large sample size does not fit into 32.
    const uint64_t rowDraws = 4 * static_cast<uint64_t>(sampleSize);
    // The limit on draws ends the loop on maps with little or no data. The size is checked only
    // between rows, so the sample can exceed it: size 12 on 3 full rows takes 3 cells a time,
    // going 2, 5, 8, 11, 14.
    for (uint64_t draw = 0; draw < rowDraws && taken < sampleSize; ++draw)
    {
        const uint32_t row = rows(generator);
        for (uint32_t& col : columns)
            col = cols(generator);
        const HxRasterCellAccess::HxRowReader<D> cells(*m_Data, row);
        for (uint32_t i = 0; i < perRow; ++i)
            drawn[i] = cells[columns[i]];
        for (const T v : drawn)
        {
            if (hasNoData && v == noData)
                continue;
            values.push_back(static_cast<double>(v));
            ++taken;
        }
    }
    return true;
}

#define HX_RASTER_PROVIDER_INSTANCE(T)                                                                       \
    template class HxRasterMapDataProvider<HxInMemoryRasterMapData<T>>;                                      \
    template class HxRasterMapDataProvider<HxTiledRasterMapData<T>>;                                         \
    template class HxRasterMapDataProvider<HxCallbackRasterMapData<T>>;
// The template bodies are in this source file, so a cell type is available to other files only if
// it is instantiated here, for all three storage classes.
HX_RASTER_PROVIDER_INSTANCE(unsigned char)
HX_RASTER_PROVIDER_INSTANCE(unsigned short)
HX_RASTER_PROVIDER_INSTANCE(short)
HX_RASTER_PROVIDER_INSTANCE(unsigned int)
HX_RASTER_PROVIDER_INSTANCE(int)
HX_RASTER_PROVIDER_INSTANCE(float)
HX_RASTER_PROVIDER_INSTANCE(double)
